// zr_gallery [--section NAME] [--theme light|dark] [--lang de|en|fr] [--size WxH]
//   Sections: controls, states, cards, hub, config, letter, reveal, auth, shell. Without
//   --section a switcher offers all of them. SORVANI_DATA_DIR points at the bundle's data.
#include <gtkmm.h>

#include <cstring>
#include <iostream>
#include <map>

#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/locale_provider.h"
#include "app/storage/session/app_container.h"
#include "app/ui/router/app_router.h"
#include "app/foundation/theme/app_theme.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/ui/widgets/speaking_theme_topic_card.h"
#include "app/ui/widgets/speaking_topic_reveal.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_module_thumbnail.h"
#include "app/ui/widgets/zr_app_logo.h"
#include "app/ui/widgets/zr_auth_layout.h"
#include "app/ui/widgets/zr_avatar.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_tertiary_button.h"
#include "app/ui/widgets/analytics_consent_banner.h"
#include "app/ui/widgets/app_page_frame.h"
#include "app/ui/widgets/zr_connectivity_scope.h"
#include "app/ui/widgets/zr_exam_letter_document.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_aspect_grid.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_module_list_tile.h"
#include "app/ui/practice_module/zr_module_config_page.h"
#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_numeric_countdown_display.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_password_field.h"
#include "app/ui/widgets/zr_text_field.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Shows the app's widgets, filled with fixed sample content, in one window for looking at or for
// screenshots. main reads the flags into lang, windowWidth and its own variables, sets up GTK, the
// theme, the app container and the locale, and only then calls the section functions, which read
// those two globals while they build. With a section name it builds that one section, and without
// one it builds them all into a stack with a switcher. Widgets are made with make_managed, so the
// container they are added to owns them.
std::string lang = "de";
// Read by cardsSection to pick its column count. main overwrites it with the real width before a
// section is built; 1280 is just the starting value.
int windowWidth = 1280;

// Picks one of three texts by the global lang at the moment of the call, so a widget keeps the
// language it was built with. A code other than en or fr falls through to German: with lang "it",
// t("Teil ", "Part ", "Partie ") gives "Teil ".
std::string t(const char* de, const char* en, const char* fr) { return lang == "en" ? en : lang == "fr" ? fr : de; }

Gtk::Label* heading(const std::string& text) {
  auto* l = zrLabel(text, {"zr-title-medium", "zr-bold"});
  // A vertical box stretches its children to the full width and a label centres its text by
  // default, so without this the heading would stand in the middle.
  l->set_xalign(0);
  l->set_margin_top(12);
  return l;
}

Gtk::Box* column(int spacing = 12) {
  auto* b = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing);
  b->set_margin_start(16);
  b->set_margin_end(16);
  b->set_margin_top(16);
  b->set_margin_bottom(16);
  return b;
}

// Wraps a section that may be taller than the window. Only the vertical axis scrolls: with the
// horizontal policy at NEVER the content's minimum width becomes the minimum of the scrolled
// window, so a section that is too wide widens the window instead of getting a scroll bar.
Gtk::Widget* scrolled(Gtk::Widget* content) {
  auto* s = Gtk::make_managed<Gtk::ScrolledWindow>();
  s->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  s->add(*content);
  zrAddClasses(*s, {"zr-page"});
  return s;
}

// Returns a callback and not a text, because the pages ask for the label of a part number
// themselves. The language is looked up on each call, so with lang "fr" the number 2 gives "Partie
// 2".
std::function<std::string(int)> partLabel() {
  return [](int n) { return t("Teil ", "Part ", "Partie ") + std::to_string(n); };
}

// Shared by hubSection and configSection. The ids run from horen-1 to horen-3, and configSection
// preselects one of them by its text, so a change to the id scheme here has to be made there too.
std::vector<ExerciseType> sampleTypes() {
  std::vector<ExerciseType> out;
  const char* titles[] = {"Globalverstehen", "Detailverstehen", "Selektives Verstehen"};
  for (int i = 0; i < 3; ++i) {
    ExerciseType e;
    e.id = "horen-" + std::to_string(i + 1);
    e.part = i + 1;
    e.title = titles[i];
    e.subtitle = t("Hören Sie kurze Texte und beantworten Sie die Fragen.", "Listen to short texts and answer.",
                   "Écoutez des textes courts et répondez.");
    // One exercise type for each stage: finished at 100, under way at 45 and untouched at 0.
    e.progress = i == 0 ? 100 : i == 1 ? 45 : 0;
    out.push_back(e);
  }
  return out;
}

// The button variants are copies of one props object with a single aspect changed, so what differs
// between two samples on screen comes from that change alone. An edit to p before the copies
// reaches all the primary buttons.
Gtk::Widget* controlsSection() {
  auto* c = column();
  c->pack_start(*heading(t("Schaltflächen", "Buttons", "Boutons")), Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps p;
  p.label = t("Übung starten", "Start exercise", "Commencer l'exercice");
  p.onPressed = [] { ZrSnackBar::showSuccess(nullptr, "OK"); };
  c->pack_start(*Gtk::make_managed<ZrPrimaryButton>(p), Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps icons = p;
  icons.leadingIcon = "zr-headphones-symbolic";
  icons.trailingIcon = "go-next-symbolic";
  c->pack_start(*Gtk::make_managed<ZrPrimaryButton>(icons), Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps loading = p;
  loading.isLoading = true;
  // The loading sample keeps the label and the handler of p; just the flag differs from the first
  // button.
  c->pack_start(*Gtk::make_managed<ZrPrimaryButton>(loading), Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps disabled = p;
  // The handler is cleared, not replaced by an empty lambda: a null std::function can be told
  // apart from one that does nothing. This is why the other samples pass [] {} where no action is
  // wanted.
  disabled.onPressed = nullptr;
  c->pack_start(*Gtk::make_managed<ZrPrimaryButton>(disabled), Gtk::PACK_SHRINK);
  ZrSecondaryButtonProps s;
  s.label = t("Verlauf ansehen", "See history", "Voir l'historique");
  s.leadingIcon = "zr-history-symbolic";
  s.onPressed = [] {};
  c->pack_start(*Gtk::make_managed<ZrSecondaryButton>(s), Gtk::PACK_SHRINK);
  ZrTertiaryButtonProps tb;
  tb.label = t("Später", "Later", "Plus tard");
  tb.onPressed = [] {};
  c->pack_start(*Gtk::make_managed<ZrTertiaryButton>(tb), Gtk::PACK_SHRINK);

  c->pack_start(*heading(t("Felder", "Fields", "Champs")), Gtk::PACK_SHRINK);
  ZrTextFieldProps f;
  f.label = "E-Mail";
  f.hint = "name@example.org";
  f.prefixIcon = "zr-mail-symbolic";
  f.autofillHints = {"email"};
  c->pack_start(*Gtk::make_managed<ZrTextField>(f), Gtk::PACK_SHRINK);
  // Starts from the mail field, so whatever is not set again below, such as the hint, is carried
  // over from it.
  ZrTextFieldProps e = f;
  e.label = t("Vorname", "First name", "Prénom");
  e.prefixIcon = "avatar-default-symbolic";
  e.errorText = t("Dieses Feld ist erforderlich", "This field is required", "Ce champ est obligatoire");
  c->pack_start(*Gtk::make_managed<ZrTextField>(e), Gtk::PACK_SHRINK);
  ZrPasswordFieldProps pw;
  pw.label = t("Passwort", "Password", "Mot de passe");
  auto* pf = Gtk::make_managed<ZrPasswordField>(pw);
  // Filled in so that the sample shows a field with content; the form in authSection shows the
  // same widget without any.
  pf->setText("geheim123");
  c->pack_start(*pf, Gtk::PACK_SHRINK);

  c->pack_start(*heading(t("Symbole, Avatar, Logo", "Icons, avatar, logo", "Icônes, avatar, logo")), Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  for (const char* icon :
       {"go-home-symbolic", "zr-target-symbolic", "camera-video-symbolic", "zr-clipboard-symbolic",
        "zr-school-symbolic", "avatar-default-symbolic", "zr-timer-symbolic", "zr-history-symbolic"}) {
    ZrIconProps is;
    is.icon = icon;
    is.size = 24;
    is.interactive = true;
    // The tooltip is the icon's own name, so hovering over a symbol tells which name to use in
    // code.
    is.tooltip = icon;
    is.onTap = [] {};
    row->pack_start(*Gtk::make_managed<ZrIcon>(is), Gtk::PACK_SHRINK);
  }
  c->pack_start(*row, Gtk::PACK_SHRINK);
  auto* brand = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  brand->pack_start(*Gtk::make_managed<ZrAvatar>("ab"), Gtk::PACK_SHRINK);
  brand->pack_start(*Gtk::make_managed<ZrAvatar>(""), Gtk::PACK_SHRINK);
  brand->pack_start(*Gtk::make_managed<ZrAppLogo>(), Gtk::PACK_SHRINK);
  c->pack_start(*brand, Gtk::PACK_SHRINK);
  return scrolled(c);
}

Gtk::Widget* statesSection(container::Container*) {
  auto* c = column();
  c->pack_start(*heading(t("Leere Zustände", "Empty states", "États vides")), Gtk::PACK_SHRINK);
  c->pack_start(*Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::noData), Gtk::PACK_SHRINK);
  c->pack_start(*Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::noConnection, [] {}), Gtk::PACK_SHRINK);
  c->pack_start(*Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::loadFailed, [] {}), Gtk::PACK_SHRINK);
  c->pack_start(*heading(t("Countdown", "Countdown", "Compte à rebours")), Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  row->set_halign(Gtk::ALIGN_CENTER);
  // Samples three moments of the countdown, with 0 as its end. They are packed into a plain row
  // first and moved to the flow box below.
  for (int s : {3, 2, 0}) row->pack_start(*Gtk::make_managed<ZrNumericCountdownDisplay>(s), Gtk::PACK_SHRINK);
  row->set_homogeneous(false);
  auto* flow = Gtk::make_managed<Gtk::FlowBox>();
  flow->set_selection_mode(Gtk::SELECTION_NONE);
  flow->set_halign(Gtk::ALIGN_CENTER);
  // get_children returns a vector of its own, so taking widgets out of the row does not disturb
  // the loop. Each one has to leave the row before it is added to the flow box, since a GTK widget
  // can have just one parent.
  for (auto* w : row->get_children()) {
    row->remove(*w);
    flow->add(*w);
  }
  c->pack_start(*flow, Gtk::PACK_SHRINK);
  return scrolled(c);
}

Gtk::Widget* bannersSection(container::Container* cont) {
  auto* c = column();
  c->pack_start(*heading(t("Verbindungsbanner", "Connectivity banners", "Bandeaux de connexion")), Gtk::PACK_SHRINK);
  for (bool offline : {true, false}) {
    auto* inner = Gtk::make_managed<Gtk::Label>("…");
    auto* scope = Gtk::make_managed<ZrConnectivityScope>(*inner, nullptr);
    // Both samples are first told that they are offline, with no earlier state known. The second
    // then gets the change from offline to online as well, so the two scopes end in different
    // states side by side.
    scope->onOnlineChanged(std::nullopt, false);
    if (!offline) scope->onOnlineChanged(false, true);
    inner->set_vexpand(false);  // in the app the page fills the window; here it is a sample
    c->pack_start(*scope, Gtk::PACK_SHRINK);
  }
  c->pack_start(*heading(t("Einwilligung", "Consent", "Consentement")), Gtk::PACK_SHRINK);
  c->pack_start(*Gtk::make_managed<AnalyticsConsentBanner>(cont), Gtk::PACK_SHRINK);
  // Delayed because the section is still being built here and is not yet in a window. The timer
  // fires half a second into the main loop, by when main has put the content into the window and
  // shown it.
  Glib::signal_timeout().connect_once(
      [] {
        ZrSnackBar::showError(nullptr,
                              t("Die Verbindung zum Server ist fehlgeschlagen.", "Could not reach the server.",
                                "Impossible de joindre le serveur."),
                              std::chrono::seconds(60));
      },
      500);
  return scrolled(c);
}

Gtk::Widget* cardsSection() {
  auto* c = column();
  c->pack_start(*heading(t("Karten", "Cards", "Cartes")), Gtk::PACK_SHRINK);
  // Two columns below a window width of 600 and four from there on: 599 gives 2, 600 gives 4. The
  // width is read once, so resizing the window later does not change the count.
  auto* grid = Gtk::make_managed<ZrAspectGrid>(windowWidth < 600 ? 2 : 4, 16, 0.85);
  const char* keys[] = {"lesen", "horen", "grammar", "schreiben"};
  for (int i = 0; i < 4; ++i) {
    ZrModuleCardProps s;
    s.moduleKey = keys[i];
    s.title = std::string(keys[i]) + " \u00B7 " + t("Teil 1", "Part 1", "Partie 1");
    s.subtitle = t("Kurze Texte verstehen und die passende Antwort wählen.", "Understand short texts.",
                   "Comprendre des textes courts.");
    // Gives 0, 40, 80 and 120. The 120 falls on the last card, the one whose showProgress is off
    // below.
    s.progressPercent = i * 40;
    s.progressLabel = t("Fortschritt", "Progress", "Progression");
    // The flags fall on different cards, so each look can be seen by itself: the first is done,
    // the second selected, the third plain, and the fourth has no progress.
    s.isDone = i == 0;
    s.isSelected = i == 1;
    s.showProgress = i != 3;
    s.onTap = [] {};
    grid->append(*Gtk::make_managed<ZrModuleCard>(s));
  }
  c->pack_start(*grid, Gtk::PACK_SHRINK);
  c->pack_start(*heading(t("Listeneinträge", "List tiles", "Tuiles")), Gtk::PACK_SHRINK);
  for (int i = 0; i < 2; ++i) {
    ZrModuleListTileProps s;
    s.title = t("Teil ", "Part ", "Partie ") + std::to_string(i + 1) + " : Globalverstehen";
    s.subtitle = t("Hören Sie kurze Texte und beantworten Sie die Fragen.", "Listen to short texts and answer.",
                   "Écoutez des textes courts et répondez.");
    // The first tile is finished at 100 and also marked as done below; the second stands at 35 and
    // is not.
    s.progressPercent = i ? 35 : 100;
    s.progressLabel = t("Fortschritt", "Progress", "Progression");
    s.moduleKey = "horen";
    s.teilNumber = i + 1;
    s.isDone = i == 0;
    s.onTap = [] {};
    c->pack_start(*Gtk::make_managed<ZrModuleListTile>(s), Gtk::PACK_SHRINK);
  }
  c->pack_start(*heading(t("Bilder", "Pictures", "Images")), Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_halign(Gtk::ALIGN_START);
  ZrModuleThumbnailProps th;
  th.moduleKey = "sprechen";
  th.teilNumber = 2;
  row->pack_start(*Gtk::make_managed<ZrModuleThumbnail>(th), Gtk::PACK_SHRINK);
  ZrModuleThumbnailProps broken;
  broken.imagePath = "http://127.0.0.1:9/none.jpg";  // refused: falls back to the app's picture
  broken.moduleKey = "horen";
  broken.teilNumber = 3;
  row->pack_start(*Gtk::make_managed<ZrModuleThumbnail>(broken), Gtk::PACK_SHRINK);
  ZrAppImageProps failed;
  failed.source = "";
  auto* f = Gtk::make_managed<ZrAppImage>(failed);
  // Sets a minimum of 72 by 72, so that the sample keeps a visible area even without a picture to
  // take a size from. The loading sample below needs it for the same reason.
  f->set_size_request(72, 72);
  row->pack_start(*f, Gtk::PACK_SHRINK);
  ZrAppImageProps loadingImg;
  loadingImg.source = "http://10.255.255.1/slow.jpg";  // never answers: the loading placeholder
  auto* l = Gtk::make_managed<ZrAppImage>(loadingImg);
  l->set_size_request(72, 72);
  row->pack_start(*l, Gtk::PACK_SHRINK);
  c->pack_start(*row, Gtk::PACK_SHRINK);
  return scrolled(c);
}

Gtk::Widget* hubSection() {
  ZrModuleExerciseTypePageProps s;
  // The types are handed over as a value that is already loaded, so the page has its list from the
  // start and no repository is asked.
  s.exerciseTypes = ExerciseTypesValue::data(sampleTypes());
  s.data.eyebrow = t("ÜBEN", "PRACTICE", "S'ENTRAÎNER");
  s.data.title = t("Hören", "Listening", "Compréhension orale");
  s.data.subtitle =
      t("Drei Teile, wie in der Prüfung.", "Three parts, as in the exam.", "Trois parties, comme à l'examen.");
  s.data.moduleKey = "horen";
  s.data.partLabelBuilder = partLabel();
  s.data.progressLabel = t("Fortschritt", "Progress", "Progression");
  s.data.icon = "zr-headphones-symbolic";
  s.data.stateTitle = t("Übungstyp", "Exercise type", "Type d'exercice");
  // Nothing is opened in the gallery; the snack bar shows the id of the chosen type, for example
  // horen-2, which proves that the tap arrived.
  s.onSelectType = [](const std::string& id) { ZrSnackBar::showInfo(nullptr, id); };
  return Gtk::make_managed<ZrModuleExerciseTypePage>(s);
}

// Builds the page where a mode is chosen, with its history filled from made-up attempts. Types and
// attempts both go in as loaded values, and the texts the page shows come in through its data.
Gtk::Widget* configSection() {
  ZrModuleConfigPageProps s;
  s.exerciseTypes = ExerciseTypesValue::data(sampleTypes());
  // Has to be one of the ids that sampleTypes makes; this is the first, the one at 100 percent.
  s.selectedTypeId = "horen-1";
  std::vector<ExerciseAttempt> attempts;
  // Appends to attempts in the order of the calls, and the calls below run from the newest date to
  // the oldest. A new sample should go in at the place its date gives it.
  auto add = [&](int score, std::string fb, std::optional<int> sec, std::string date) {
    ExerciseAttempt a;
    a.score = score;
    a.feedback = std::move(fb);
    a.durationSeconds = sec;
    a.date = std::move(date);
    attempts.push_back(a);
  };
  // The attempt without a result: score 0, the feedback word "pending" and no duration. The word
  // is a fixed marker and not a text for the reader, so it does not go through t().
  add(0, "pending", std::nullopt, "2024-03-04T09:15:00Z");
  // The durations cover different shapes of time: 125 seconds is 2 minutes 5, the 59 below stays
  // under a minute, and 240 is exactly 4 minutes.
  add(86, t("Sehr gut", "Very good", "Très bien"), 125, "2024-03-02T18:40:00Z");
  add(64, t("Gut", "Good", "Bien"), 59, "2024-03-01T08:05:00Z");
  add(31, t("Weiter üben", "Keep practising", "Continuez"), 240, "2024-02-27T20:00:00Z");
  s.attempts = AttemptsValue::data(attempts);
  // A reference, so the assignments below land in the props given to the page. A copy would leave
  // the page without its texts.
  auto& d = s.data;
  d.underDevelopmentText = t("In Arbeit", "Under development", "En cours");
  d.networkErrorText = t("Netzwerkfehler", "Network error", "Erreur réseau");
  d.retryLabel = t("Wiederholen", "Retry", "Réessayer");
  d.partLabelBuilder = partLabel();
  d.configTitle = t("Modus wählen", "Choose a mode", "Choisir un mode");
  d.practiceLabel = t("Übungsmodus", "Practice", "Entraînement");
  d.examLabel = t("Prüfungsmodus", "Exam", "Examen");
  d.practiceDescription =
      t("Ohne Zeitlimit, mit Lösungen.", "No time limit, with answers.", "Sans limite, avec corrigé.");
  d.examDescription = t("Mit Zeitlimit wie in der Prüfung.", "Timed as in the exam.", "Chronométré comme à l'examen.");
  d.historyTitle = t("Verlauf", "History", "Historique");
  d.noAttemptsTitle = t("Noch keine Versuche", "No attempts yet", "Aucun essai");
  d.noAttemptsSubtitle =
      t("Starten Sie Ihre erste Übung.", "Start your first exercise.", "Commencez votre premier exercice.");
  d.startLabel = t("Starten", "Start", "Commencer");
  d.durationLabel = t("Dauer", "Duration", "Durée");
  d.moduleKey = "horen";
  s.onOpenAttempt = [](const ExerciseAttempt&) {};
  return Gtk::make_managed<ZrModuleConfigPage>(s);
}

Gtk::Widget* letterSection() {
  auto* c = column(16);
  auto* body = zrLabel(t("Sehr geehrte Damen und Herren,\n\nvielen Dank für Ihre Einladung zum Sommerfest. Leider kann "
                         "ich an diesem Tag nicht kommen, weil ich einen Termin habe.\n\nMit freundlichen Grüßen\nAnna",
                         "Dear Sir or Madam,\n\nThank you for the invitation. Unfortunately I cannot come.\n\nKind "
                         "regards\nAnna",
                         "Madame, Monsieur,\n\nMerci pour l'invitation. Malheureusement je ne peux pas venir.\n\n"
                         "Cordialement\nAnna"),
                       {"zr-body-large"});
  body->set_xalign(0);
  // The paragraphs of the letter are single long lines, split only by the line breaks in the text.
  // Without wrapping, the label would ask for the width of the longest one.
  body->set_line_wrap(true);
  c->pack_start(*Gtk::make_managed<ZrExamLetterDocument>(*body), Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::FlowBox>();
  row->set_selection_mode(Gtk::SELECTION_NONE);
  row->set_halign(Gtk::ALIGN_CENTER);
  // Two cards with opposite settings: the first has 4 stars and is selected, the second has 2
  // stars and is not. Both can be tapped.
  for (int i = 0; i < 2; ++i) {
    SpeakingThemeTopicCardProps s;
    s.title = i ? t("Arbeit und Beruf", "Work", "Travail") : t("Reisen", "Travel", "Voyages");
    s.subtitle = t("Sprechen Sie über Ihre Erfahrungen.", "Talk about your experience.", "Parlez de votre expérience.");
    // The picture comes from the app's assets by topic id, so both ids have to exist there for the
    // cards to show their own image.
    s.imagePath = AppAssets::sprechenVessaTopicImage(i ? "b1-t2-012" : "b1-t2-003");
    s.stars = i ? 2 : 4;
    s.isSelected = i == 0;
    s.isTappable = true;
    s.onTap = [] {};
    row->add(*Gtk::make_managed<SpeakingThemeTopicCard>(s));
  }
  c->pack_start(*row, Gtk::PACK_SHRINK);
  return scrolled(c);
}

Gtk::Widget* revealSection() {
  SpeakingTopicRevealProps s;
  s.title = t("Reisen", "Travel", "Voyages");
  s.topicId = "b1-t2-007";
  s.subtitle = t("Erzählen Sie von einer Reise.", "Tell us about a trip.", "Racontez un voyage.");
  s.bulletPoints = {t("Wohin?", "Where?", "Où ?"), t("Mit wem?", "With whom?", "Avec qui ?")};
  s.spinningCaption = t("Thema wird gezogen …", "Drawing a topic…", "Tirage du thème…");
  s.skipLabel = t("Überspringen", "Skip", "Passer");
  // Set to a little over half a second here, so the drawing stage is short and a screenshot of the
  // result need not wait long.
  s.revealDelay = std::chrono::milliseconds(600);
  s.onComplete = [] {};
  return Gtk::make_managed<SpeakingTopicReveal>(s);
}

// Builds the form first and hands it to the layout as its content. The page is returned without
// scrolled(), unlike the sections made from column().
Gtk::Widget* authSection() {
  auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  auto* title = zrLabel(t("Anmelden", "Sign in", "Connexion"), {"zr-headline-small", "zr-bold"});
  form->pack_start(*title, Gtk::PACK_SHRINK);
  ZrTextFieldProps f;
  f.label = "E-Mail";
  f.prefixIcon = "zr-mail-symbolic";
  form->pack_start(*Gtk::make_managed<ZrTextField>(f), Gtk::PACK_SHRINK);
  ZrPasswordFieldProps p;
  p.label = t("Passwort", "Password", "Mot de passe");
  form->pack_start(*Gtk::make_managed<ZrPasswordField>(p), Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps b;
  b.label = t("Anmelden", "Sign in", "Se connecter");
  b.onPressed = [] {};
  form->pack_start(*Gtk::make_managed<ZrPrimaryButton>(b), Gtk::PACK_SHRINK);
  form->set_margin_top(16);
  form->set_margin_bottom(24);
  return Gtk::make_managed<ZrAuthLayout>(*form);
}

// Shows the app's real pages in their frame, driven by a router of its own. The view refers to
// that router, so the router cannot be a local here: it goes into keep, which belongs to main and
// lives until the window is gone.
Gtk::Widget* shellSection(container::Container* cont, std::unique_ptr<router::Router>& keep) {
  router::RouterConfig c;
  c.routes = buildAppRoutes(cont);  // the table without the guard
  keep = std::make_unique<router::Router>(c);
  auto* view = Gtk::make_managed<router::RouterView>(*keep);
  // Opens a page deep in the route table, so that the frame is seen around real content.
  keep->go("/exams/horen/1/config");
  // Delayed as in bannersSection: the frame has to be in the shown window before the snack bar
  // appears.
  Glib::signal_timeout().connect_once(
      [] {
        ZrSnackBar::showSuccess(nullptr,
                                t("Gespeichert. Ihr Ergebnis ist im Verlauf.", "Saved. Your result is in the history.",
                                  "Enregistré. Votre résultat est dans l'historique."),
                                std::string(t("Fertig", "Done", "Terminé")), {}, true);
      },
      700);
  return buildAppPageFrame(*view, cont);
}

}  // namespace

int main(int argc, char** argv) {
  std::string section, theme = "light";
  int width = 0, height = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the flag and moves i onto it, so the loop does not read the value
    // as a flag. When the flag comes last it returns an empty string and i stays.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--section") section = next();
    else if (a == "--theme") theme = next();
    else if (a == "--lang") lang = next();
    else if (a == "--size") {
      std::string s = next();
      // Writes only the numbers it can read: "800x600" sets both, "800" sets the width alone and
      // "big" neither. What stays 0 is taken from the screen further down.
      std::sscanf(s.c_str(), "%dx%d", &width, &height);
    } else {
      std::cerr << "usage: zr_gallery [--section NAME] [--theme light|dark] [--lang de|en|fr] [--size WxH]\n";
      return 2;
    }
  }
  // gtk_init is the C call and knows nothing of gtkmm's wrapper types, so these are registered by
  // hand first. Both have to come before the first widget. The null arguments keep GTK from
  // looking at the command line, which is parsed above.
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  ensureZrStyles();
  // Any theme word other than dark gives the light theme.
  AppThemeController::instance().apply(theme == "dark" ? AppTheme::dark() : AppTheme::light(), false);
  container::Container cont;
  AppContainerBinding binding(cont);
  // The language goes two ways: lang serves the sample texts through t(), and the provider serves
  // the texts of the app's own widgets. Both have to be set before a section is built.
  cont.read(localeProvider.notifier()).changeLocale({lang});
  AppScope::instance().languageMayHaveChanged();
  // Holds the one router in use: that of the shell section, or the small one wrapped around
  // another section. Locals are destroyed in reverse order, so standing before window it outlives
  // the views inside it; moved below, the views would refer to a destroyed router.
  std::unique_ptr<router::Router> shellRouter;
  Gtk::Window window;
  window.set_title("Sorvani widget gallery");
  auto screen = Gdk::Screen::get_default();
  // A size of 0 means not given. The screen can be null, in which case 1280 by 720 is used.
  if (!width) width = screen ? screen->get_width() : 1280;
  if (!height) height = screen ? screen->get_height() : 720;
  window.set_default_size(width, height);
  window.move(0, 0);
  windowWidth = width;
  AppScope::instance().setRootWidget(&window);

  // The functions are stored, not called, so a section costs nothing until it is chosen. The
  // vector keeps this order for the switcher. The lambdas supply the arguments some sections need
  // and capture locals of main by reference, which is sound because they are called only in main.
  std::vector<std::pair<std::string, std::function<Gtk::Widget*()>>> sections = {
      {"controls", controlsSection},
      {"states", [&] { return statesSection(&cont); }},
      {"banners", [&] { return bannersSection(&cont); }},
      {"cards", cardsSection},
      {"hub", hubSection},
      {"config", configSection},
      {"letter", letterSection},
      {"reveal", revealSection},
      {"auth", authSection},
      {"shell", [&] { return shellSection(&cont, shellRouter); }},
  };
  Gtk::Widget* content = nullptr;
  if (!section.empty()) {
    for (auto& [name, build] : sections) {
      // The names are unique, so at most one section is built. If none matches, content stays null
      // and the program ends with 2 below.
      if (name == section) content = build();
    }
    if (!content) {
      std::cerr << "unknown section " << section << "\n";
      return 2;
    }
    // The snack bars of a section need a root overlay: an empty router view around it.
    if (section != "shell") {
      router::RouterConfig rc;
      router::GoRoute r;
      r.path = "/";
      // content is captured by value on purpose: the variable is pointed at the router view a few
      // lines below. Captured by reference, a later call of the builder would return the view
      // itself as its own page.
      r.builder = router::plainPage([content](const router::RouteState&) { return content; });
      rc.routes.push_back(r);
      shellRouter = std::make_unique<router::Router>(rc);
      auto* view = Gtk::make_managed<router::RouterView>(*shellRouter);
      shellRouter->start();
      content = view;
    }
  } else {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* stack = Gtk::make_managed<Gtk::Stack>();
    auto* switcher = Gtk::make_managed<Gtk::StackSwitcher>();
    switcher->set_stack(*stack);
    // Builds every section at once, so the timers of the banners and the shell section start too,
    // whichever page is in front. The name serves both as the key of the child and as the title on
    // its button.
    for (auto& [name, build] : sections) stack->add(*build(), name, name);
    box->pack_start(*switcher, Gtk::PACK_SHRINK);
    box->pack_start(*stack, true, true);
    content = box;
  }
  window.add(*content);
  window.show_all();
  // Closing a gtkmm window hides it and does not end the main loop, so without this the process
  // would go on running with no window.
  window.signal_hide().connect([] { gtk_main_quit(); });
  gtk_main();
  return 0;
}
