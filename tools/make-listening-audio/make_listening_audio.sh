#!/usr/bin/env bash
# Speaks the dev back end's listening texts with espeak-ng (German voice) and encodes them
# as Ogg Vorbis into tools/dev-backend/fixtures/listening/. Run it again after changing a text.
#   apt-get install espeak-ng gstreamer1.0-plugins-base gstreamer1.0-plugins-good
set -euo pipefail
out="$(cd "$(dirname "$0")/../dev-backend/fixtures/listening" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

say() {  # say <audio id> <text>
  espeak-ng -v de -s 150 -w "$tmp/$1.wav" "$2"
  gst-launch-1.0 -q filesrc location="$tmp/$1.wav" ! wavparse ! audioconvert ! audioresample \
    ! audio/x-raw,rate=22050,channels=1 ! vorbisenc quality=0.1 ! oggmux ! filesink location="$out/$1.ogg"
}

say mt1-teil1 "Hallo Petra, gehst du am Samstag mit mir einkaufen? Gern. Übrigens, der Bus fährt heute pünktlich. Ach, und ich habe meinen Schlüssel verloren."
say mt1-teil2 "Achtung an Gleis fünf. Der Zug nach Leipzig fährt heute von Gleis fünf. Das Schwimmbad ist bis Donnerstag geschlossen und öffnet am Freitag wieder."
say mt1-teil3 "Frau Klein, was ist neu in der Bibliothek? Wir haben jetzt auch sonntags geöffnet. Und die Stadt baut keine neuen Radwege, leider."
say mt2-teil1 "Guten Tag, hier ist die Praxis Doktor Braun. Ihr Termin am Dienstag muss leider verschoben werden. Hallo, hier ist Anna, ich bringe morgen einen Kuchen mit."
say mt2-teil2 "Liebe Kundinnen und Kunden, heute finden Sie alle Angebote im Erdgeschoss."
say mt2-teil3 "Herr Weber, wie lange arbeiten Sie schon im Hotel? Seit fünf Jahren. Und bald möchte ich eine Weiterbildung machen."
ls -l "$out"
