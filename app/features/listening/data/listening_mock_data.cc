/*
 * Builds fixed German sample data for three listening parts: the part list, past attempts and the
 * exercise content. Everything is made afresh from literals on each call, so there is no shared
 * state and callers may change what they get. The pieces are tied together by the part id, "1" to
 * "3"; any other id gets no attempts but still gets an exercise.
 */
#include "app/features/listening/data/listening_mock_data.h"

namespace sorvani::app {

namespace {

// Title and image path are both built from the id, so "2" gives "Teil 2" and a path ending in
// "teil2.jpg"; the id is therefore copied into the record, not moved.
ExerciseType part(std::string id, std::string subtitle, std::string prompt, int progress, int number, int minutes) {
  ExerciseType t;
  t.id = id;
  t.title = "Teil " + id;
  t.subtitle = std::move(subtitle);
  t.prompt = std::move(prompt);
  t.imagePath = "assets/images/modules/horen_mt1_teil" + id + ".jpg";
  t.progress = progress;
  t.part = number;
  t.durationMinutes = minutes;
  t.playsAllowed = 0;
  return t;
}

ExerciseAttempt attempt(std::string id, std::string date, int score, int seconds, std::string hint) {
  ExerciseAttempt a;
  a.id = std::move(id);
  a.date = std::move(date);
  a.score = score;
  a.durationSeconds = seconds;
  a.feedback = std::move(hint);
  return a;
}

// Option ids are fixed as "a", "b" and "c" in argument order, so q21 offers "Nach Hamburg" under
// "a".
ListeningQuestion question(std::string id, std::string prompt, std::string a, std::string b, std::string c) {
  return {std::move(id), std::move(prompt), {{"a", std::move(a)}, {"b", std::move(b)}, {"c", std::move(c)}}};
}

}  // namespace

std::vector<ExerciseType> ListeningMockData::exerciseTypes() {
  return {
      part("1", "Kurze Alltagsgespräche", "Sie hören kurze Gespräche aus dem Alltag und beantworten die Fragen.", 0, 1,
           12),
      part("2", "Öffentliche Durchsagen",
           "Sie hören Durchsagen am Bahnhof, am Flughafen oder in der Stadt und beantworten die Fragen.", 40, 2, 15),
      part("3", "Radio- und Interviewausschnitte",
           "Sie hören längere Texte wie Nachrichten, Interviews oder Berichte und beantworten die Fragen.", 100, 3, 20),
  };
}

// Each list is written newest first, the order in which the repository also stores synced
// attempts.
std::vector<ExerciseAttempt> ListeningMockData::attemptsFor(const std::string& teilId) {
  if (teilId == "1") {
    return {attempt("lh1", "2025-03-01T14:30:00Z", 82, 600, "Achten Sie auf Zahlen und Uhrzeiten."),
            attempt("lh2", "2025-02-26T10:00:00Z", 68, 640, "Hören Sie auf die Schlüsselwörter.")};
  }
  if (teilId == "2") return {attempt("lh3", "2025-03-02T09:15:00Z", 90, 720, "Sehr genau zugehört.")};
  if (teilId == "3") {
    return {attempt("lh4", "2025-02-20T16:45:00Z", 75, 960, "Notieren Sie die Hauptaussage."),
            attempt("lh5", "2025-02-18T11:00:00Z", 61, 980, "Achten Sie auf Meinungen und Gründe.")};
  }
  return {};
}

ListeningExercisePayload ListeningMockData::exercisePayloadFor(const std::string& teilId) {
  ListeningExercisePayload p;
  p.contentRevision = "mock-horen-teil-" + teilId + "-v1";
  p.audioId = "mock-audio-" + teilId;
  p.imagePath = "";
  // Zero leaves the duration unset; the part list above carries 12, 15 and 20 minutes.
  p.durationMinutes = 0;
  p.playsAllowed = 1;
  if (teilId == "2") {
    p.questions = {question("q21", "Wohin fährt der Zug?", "Nach Hamburg", "Nach München", "Nach Köln"),
                   question("q22", "Von welchem Gleis fährt der Zug ab?", "Gleis 3", "Gleis 7", "Gleis 12")};
  } else if (teilId == "3") {
    p.questions = {question("q31", "Worum geht es zuerst im Bericht?", "Um das Wetter", "Um den Verkehr",
                            "Um eine neue Bibliothek")};
  } else {
    // Part "1" and every unknown id end up here; the revision and audio id still carry the id that
    // was asked for.
    p.questions = {question("q11", "Was möchte die Frau kaufen?", "Brot", "Äpfel", "Milch"),
                   question("q12", "Wo sprechen die Leute?", "Im Supermarkt", "Im Büro", "Am Bahnhof")};
  }
  return p;
}

}  // namespace sorvani::app
