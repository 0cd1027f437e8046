#include "e2e/sweep_pages.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>

namespace sorvani::testing {

namespace {

// On the writing exercise: a short text typed into the answer and handed in; back on the
// part's configuration once the server has it.
void submitAWritingText(RealApp& app) {
  // The task loaded; the narrow layout shows it and the answer one at a time.
  EXPECT_TRUE(app.waitFor([](const AppState& st) { return st.findText("Einladung"); }, 20s));
  app.waitStill(5s, 300ms);
  if (app.state().find("Ihr Text")) app.click("Ihr Text");
  app.click("writing-text");
  EXPECT_TRUE(app.waitFocus("writing-text"));
  app.type("Liebe Ilka, vielen Dank für die Einladung. Ich komme gern und bringe einen Salat mit. Viele Grüße");
  app.click("writing-submit");
  EXPECT_TRUE(app.waitRoute("/writing/config?type=1", 20s));
}

// On the exam-day attempt page: the block started and handed in, each after its confirmation.
void handInABlock(RealApp& app, const std::string& block) {
  auto dialogTitle = [&](const std::string& title) {
    return app.waitFor([&](const AppState& st) {
      for (const auto& t : st.texts)
        if (t.id == "exam-dialog-title" && t.text == title) return true;
      return false;
    });
  };
  app.click("exam-block-open-" + block);
  app.click("exam-dialog-primary");
  EXPECT_TRUE(app.waitFor([&](const AppState& st) { return st.route.find("/block/" + block) != std::string::npos; }));
  app.click("exam-block-submit");
  app.click("exam-dialog-primary");
  EXPECT_TRUE(dialogTitle("Block abgegeben"));
  app.click("exam-dialog-primary");
  EXPECT_TRUE(app.waitFor([](const AppState& st) { return st.route.find("/block/") == std::string::npos; }));
}

// A second learner joins the room the app hosts, from a process of its own; ended with the page.
std::shared_ptr<void> partnerJoins(DevBackend& backend) {
  backend.post("/__dev/users", {{"email", "lena@sorvani.test"},
                                {"password", "Lena1234!"},
                                {"firstName", "Lena"},
                                {"lastName", "Ost"},
                                {"emailVerified", true}});
  GError* error = nullptr;
  GSubprocess* partner = g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, SORVANI_PEER_PARTNER,
                                          backend.baseUrl().c_str(), "lena@sorvani.test", "Lena1234!", nullptr);
  if (!partner) {
    ADD_FAILURE() << "the partner did not start: " << (error ? error->message : "");
    g_clear_error(&error);
    return nullptr;
  }
  return std::shared_ptr<void>(partner, [](void* p) {
    auto* process = G_SUBPROCESS(p);
    g_subprocess_send_signal(process, SIGTERM);
    for (int i = 0; i < 250 && g_subprocess_get_identifier(process); ++i) g_usleep(20000);
    if (g_subprocess_get_identifier(process)) g_subprocess_force_exit(process);
    g_subprocess_wait(process, nullptr, nullptr);
    g_object_unref(process);
  });
}

// From the signed-in home to the vocabulary, once its week has come, then `more`.
std::vector<std::string> vocabSteps(std::vector<std::string> more) {
  std::vector<std::string> steps{"Üben", "Wortschatz & Grammatik", "Wortschatz", waitShown("Wörter-Stapel")};
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// A quiz round of ten questions, each answered with its first option, to its result. Each
// question waits for its number: the options of the next one have the same names.
std::vector<std::string> quizRound() {
  std::vector<std::string> steps{"Multiple-Choice-Quiz"};
  for (int i = 1; i <= 10; ++i) {
    steps.push_back(waitText(std::to_string(i) + " / 10"));
    steps.push_back("vocab-quiz-option-0");
    steps.push_back(i < 10 ? "Weiter" : "Ergebnis ansehen");
  }
  return steps;
}

// The deck of nouns to its end, every card known; each card waits for its number.
std::vector<std::string> deckRound() {
  std::vector<std::string> steps{"Wörter-Stapel"};
  for (int i = 1; i <= 6; ++i) {
    steps.push_back(waitText(std::to_string(i) + " / 6"));
    steps.push_back("Kann ich");
  }
  steps.push_back(waitShown("Nochmal"));
  return steps;
}

// The four cards of level 1 answered (the third one typed), to the result; each card waits
// for its number, as the quiz's questions do.
std::vector<std::string> grammarRoundSteps() {
  std::vector<std::string> steps{"Üben", "Wortschatz & Grammatik", "Grammatik", "Grammatik QCM", "Stufe 1", "Starten"};
  const std::vector<std::string> answers{"grammar-option-B", "grammar-option-A", typeInto("grammar-answer", "in den"),
                                         "grammar-option-B"};
  for (int i = 1; i <= 4; ++i) {
    steps.push_back(waitText("Grammatik QCM · Karte " + std::to_string(i) + " von 4"));
    steps.push_back(answers[static_cast<std::size_t>(i - 1)]);
    steps.push_back("Prüfen");
    steps.push_back(i < 4 ? "Nächste Karte" : "Beenden");
  }
  return steps;
}

// Reading, part 1 in practice mode, checked and handed in without answers; the result's
// tips button.
std::vector<std::string> tipSheetSteps(std::vector<std::string> more) {
  std::vector<std::string> steps{"Üben",          "ueben-card-lesen", "Teil 1",      "zr-mode-practice",
                                 "Übung starten", "reading-fab",      "reading-fab", "Tipps zu diesem Teil"};
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// On the catalogue: sorted by name on the open drop-down by keyboard, then filtered to one
// module (the narrow layout first opens its filter panel), as a learner narrows the list.
void sortAndFilterTheCatalogue(RealApp& app) {
  app.click("exams-sort");
  app.waitStill();
  app.key("Down");
  app.waitStill();
  app.enter();
  EXPECT_TRUE(app.waitControl("Sortieren: Name").has_value());
  if (app.state().find("exams-filter-toggle")) {
    app.scrollIntoView("exams-filter-toggle");
    app.click("exams-filter-toggle");
  }
  EXPECT_TRUE(app.waitControl("exams-chip-module-lesen").has_value());
  app.scrollIntoView("exams-chip-module-lesen");
  app.click("exams-chip-module-lesen");
  EXPECT_TRUE(app.waitFor([](const AppState& st) { return !st.find("exams-open-horen-mt1-t1"); }));
  app.waitStill(5s, 300ms);
}

// On an exercise with gaps: the first gap answered from its list by keyboard, then checked.
void answerAGapAndCheck(RealApp& app) {
  EXPECT_TRUE(app.waitControl("gap-1", 20s).has_value());
  app.waitStill(5s, 300ms);
  app.click("gap-1");
  app.waitStill(3s, 200ms);
  app.key("Down");
  app.key("Return");
  app.waitStill(3s, 200ms);
  app.click("Antworten prüfen");
  EXPECT_TRUE(app.waitControl("Speichern und beenden").has_value());
}

}  // namespace

// One entry per page. Steps click controls by accessible name (or widget name); the shell's
// entries are named alike in the sidebar (wide) and the bottom bar (narrow).
const std::vector<SweepPage>& sweepPages() {
  static const std::vector<SweepPage> pages = {
      // The analytics consent banner over the first page, before it is answered.
      {"consent_banner", Start::firstStart, {}, "/app-intro", {}, {}, {"frame"}},
      // Accounts and onboarding.
      {"app_intro", Start::firstStart, {}, "/app-intro"},
      {"welcome", Start::signedOut, {}, "/"},
      {"sign_in", Start::signedOut, {"onboarding-sign-in"}, "/login"},
      {"registration", Start::signedOut, {"onboarding-sign-in", "login-create-account"}, "/register"},
      {"forgotten_password", Start::signedOut, {"onboarding-sign-in", "login-forgot-password"}, "/forgot-password"},
      {"reset_password",
       Start::signedOut,
       {"onboarding-sign-in", "login-forgot-password", "forgot-have-code"},
       "/reset-password"},
      {"verify_email_invalid_link", Start::signedOut, {}, "/verify-email", {}, {"zarn://verify-email"}},
      // The shell's branches.
      {"home", Start::signedIn, {}, "/home"},
      {"practice", Start::signedIn, {"Üben"}, "/ueben"},
      {"speaking_live",
       Start::signedIn,
       {"Sprechen Live"},
       "/speaking-peer",
       {{"speaking-peer-choice-create", "creates a room on the server; the room walk covers it"}}},
      {"speaking_peer_host",
       Start::signedIn,
       {"Sprechen Live", "speaking-peer-choice-create"},
       "/speaking-peer/host",
       {{"speaking-peer-close-room", "asks to close the room; e2e_speaking_peer_test closes it"},
        {"speaking-peer-host-back", "asks to close the room, as \"Close room\" does"}}},
      {"speaking_peer_join", Start::signedIn, {"Sprechen Live", "speaking-peer-choice-join"}, "/speaking-peer/join"},
      {"speaking_peer_lobby",
       Start::signedIn,
       {"Sprechen Live", "speaking-peer-choice-find"},
       "/speaking-peer/lobby",
       {{"speaking-peer-lobby-cancel", "ends the search and closes the page"},
        {"speaking-peer-lobby-back", "ends the search and closes the page"}}},
      // Speaking.
      {"speaking_hub", Start::signedIn, {"Üben", "ueben-card-sprechen"}, "/speaking"},
      {"speaking_config",
       Start::signedIn,
       {"Üben", "ueben-card-sprechen", "Teil 3 : Über ein Thema sprechen"},
       "/speaking/config?type=3",
       {{"Übung starten", "opens the exercise, whose countdown leaves the page; the speaking walk covers it"}}},
      // The walk starts once the catalogue has come: while it loads, the page holds no controls.
      {"exams",
       Start::signedIn,
       {"Exams", waitShown("exams-open-horen-mt1-t1")},
       "/exams",
       {{"exams-sort",
         "a drop-down: its list opens in a popup window of its own; e2e_exams_test picks an entry on "
         "the open list by keyboard"},
        {"exams-sort-button", "the drop-down's own button: opens the same popup list"}},
       {},
       {"page"}},
      {"exam_day", Start::signedIn, {"Prüfungstag"}, "/exam-day"},
      {"exam_day_notifications", Start::signedIn, {"Prüfungstag", "exam-day-notifications"}, "/exam-day/notifications"},
      {"exam_day_attempt",
       Start::signedIn,
       {"Prüfungstag", "exam-session-action-sess-open"},
       "/exam-day/attempt/att-u1-sess-open",
       {{"exam-block-open-LESEN_SPRACHBAUSTEINE",
         "starts the block's clock on the server after its confirmation; the exam-day walk covers it"}}},
      {"exam_day_block",
       Start::signedIn,
       // The block's parts come from the server after the page shows.
       {"Prüfungstag", "exam-session-action-sess-open", "exam-block-open-LESEN_SPRACHBAUSTEINE", "exam-dialog-primary",
        "wait:card-1"},
       "/exam-day/attempt/att-u1-sess-open/block/LESEN_SPRACHBAUSTEINE",
       {{"exam-block-submit", "hands the block in for good after its confirmation; the exam-day walk covers it"}}},
      {"exam_day_speaking",
       Start::signedIn,
       {"Prüfungstag", "exam-session-action-sess-open", "exam-attempt-speaking"},
       "/exam-day/attempt/att-u1-sess-open/speaking"},
      // Settings.
      {"settings",
       Start::signedIn,
       {"Profil"},
       "/reglages",
       {{"reglages-sign-out", "ends the session; the account test signs out through it"},
        {"reglages-tour", "starts the guided tour over the whole window; the tour test walks it"}}},
      {"settings_profile", Start::signedIn, {"Profil", "reglages-profile"}, "/reglages/profile"},
      {"settings_change_password", Start::signedIn, {"Profil", "reglages-password"}, "/reglages/change-password"},
      // Writing, from the practice hub.
      {"writing_hub", Start::signedIn, {"Üben", "ueben-card-schreiben"}, "/writing"},
      {"writing_config",
       Start::signedIn,
       {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail"},
       "/writing/config?type=1"},
      // The enrichment hub and the grammar road.
      {"enrich_hub", Start::signedIn, {"Üben", "Wortschatz & Grammatik"}, "/enrich"},
      {"grammar_choice", Start::signedIn, {"Üben", "Wortschatz & Grammatik", "Grammatik"}, "/grammar-daily"},
      {"grammar_lesson",
       Start::signedIn,
       {"Üben", "Wortschatz & Grammatik", "Grammatik", "Grammatik heute"},
       "/grammar-daily/lesson",
       {},
       {},
       {"page"}},
      {"grammar_levels",
       Start::signedIn,
       {"Üben", "Wortschatz & Grammatik", "Grammatik", "Grammatik QCM"},
       "/grammar-daily/qcm"},
      {"grammar_config",
       Start::signedIn,
       {"Üben", "Wortschatz & Grammatik", "Grammatik", "Grammatik QCM", "Stufe 1"},
       "/grammar-daily/qcm/config?level=1"},
      {"grammar_exercise",
       Start::signedIn,
       {"Üben", "Wortschatz & Grammatik", "Grammatik", "Grammatik QCM", "Stufe 1", "Starten"},
       "/grammar-daily/qcm/exercise?level=1&timed=false"},
      // Listening, reading and Sprachbausteine.
      {"listening_hub", Start::signedIn, {"Üben", "ueben-card-hoeren"}, "/listening"},
      {"listening_config", Start::signedIn, {"Üben", "ueben-card-hoeren", "Teil 1"}, "/listening/config?type=1"},
      {"listening_exercise",
       Start::signedIn,
       {"Üben", "ueben-card-hoeren", "Teil 1", "Übung starten", "wait:listening-action-button"},
       "/listening/exercise?timed=true&type=1"},
      {"listening_result",
       Start::signedIn,
       {"Üben", "ueben-card-hoeren", "Teil 1", "Übung starten", "Antworten prüfen", "Antworten speichern"},
       "/listening/result?attemptId=*&type=1"},
      {"reading_hub", Start::signedIn, {"Üben", "ueben-card-lesen"}, "/reading"},
      {"reading_config", Start::signedIn, {"Üben", "ueben-card-lesen", "Teil 1"}, "/reading/config?type=1"},
      {"reading_exercise",
       Start::signedIn,
       {"Üben", "ueben-card-lesen", "Teil 1", "Übung starten"},
       "/reading/exercise?timed=true&type=1"},
      {"reading_result",
       Start::signedIn,
       {"Üben", "ueben-card-lesen", "Teil 1", "Übung starten", "Antworten prüfen", "Speichern und beenden"},
       "/reading/result?attemptId=*&type=1"},
      {"sprachbausteine_hub", Start::signedIn, {"Üben", "ueben-card-sprachbausteine"}, "/sprachbausteine"},
      {"sprachbausteine_config",
       Start::signedIn,
       {"Üben", "ueben-card-sprachbausteine", "Teil 1"},
       "/sprachbausteine/config?type=1"},
      {"sprachbausteine_exercise",
       Start::signedIn,
       {"Üben", "ueben-card-sprachbausteine", "Teil 1", "Übung starten"},
       "/sprachbausteine/exercise?timed=true&type=1"},
      {"sprachbausteine_result",
       Start::signedIn,
       {"Üben", "ueben-card-sprachbausteine", "Teil 1", "Übung starten", "Antworten prüfen", "Speichern und beenden"},
       "/sprachbausteine/result?attemptId=*&type=1"},
      // Writing, speaking, exams and exam day.
      {.name = "writing_prep",
       .start = Start::signedIn,
       .steps = {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail", "Übung starten"},
       .route = "/writing/prep?timed=true&type=1"},
      {.name = "writing_exercise",
       .start = Start::signedIn,
       .steps = {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail", "Übung starten", "Weiter"},
       .route = "/writing/exercise?timed=true&type=1"},
      {.name = "writing_correction_result",
       .start = Start::signedIn,
       .steps = {"Üben", "ueben-card-schreiben", "Teil 1 : E-Mail", "Übung starten", "Weiter"},
       .route = "/writing/correction-result?attemptId=*",
       .then =
           [](RealApp& app, DevBackend&) {
             submitAWritingText(app);
             // The corrector's answer comes as a notice: a click on it opens the correction.
             app.click("zr-snack-bar");
             return std::shared_ptr<void>();
           }},
      {.name = "speaking_exercise",
       .start = Start::signedIn,
       .steps = {"Üben", "ueben-card-sprechen", "Teil 1 : Ein Abschiedsfest für eine Kollegin", "Übung starten"},
       .route = "/speaking/exercise?type=1"},
      {.name = "speaking_peer_call",
       .start = Start::signedIn,
       .steps = {"Sprechen Live", "speaking-peer-choice-create"},
       .route = "/speaking-peer/call?*",
       .skip = {{"speaking-peer-leave-confirm",
                 "leaves the room for good; the room walk (e2e_speaking_peer_test) leaves through it"}},
       .then =
           [](RealApp& app, DevBackend& backend) {
             auto partner = partnerJoins(backend);
             // The partner's picture brings the first topic, whose reveal covers the call until it
             // lands in the panel: sweep the call after that, however slowly the picture comes.
             // On a narrow window the panel is 150 high and its change button is scrolled to.
             EXPECT_TRUE(app.waitFor(
                 [](const AppState& s) {
                   const Text* title = textWithId(s, "speaking-peer-topic-title");
                   return title && !title->visible.empty() && s.find("speaking-peer-topic-change");
                 },
                 60s))
                 << "the first topic never showed in the call's panel";
             EXPECT_TRUE(app.scrollIntoView("speaking-peer-topic-change"));
             return partner;
           }},
      {.name = "vessa",
       .start = Start::signedIn,
       .steps = {"Sprechen Live", "speaking-peer-choice-vessa"},
       .route = "/vessa"},
      // The states a learner reaches on a page, not only the page as it opens: they must fit
      // the narrow window too.
      {.name = "exams_sorted_filtered",
       .start = Start::signedIn,
       .steps = {"Exams", waitShown("exams-open-horen-mt1-t1")},
       .route = "/exams",
       .skip = {{"exams-sort", "a drop-down: its list opens in a popup window of its own; the way here picks from it"},
                {"exams-sort-button", "the drop-down's own button: opens the same popup list"}},
       .then =
           [](RealApp& app, DevBackend&) {
             sortAndFilterTheCatalogue(app);
             return std::shared_ptr<void>();
           }},
      {.name = "sprachbausteine_exercise_checked",
       .start = Start::signedIn,
       .steps = {"Üben", "ueben-card-sprachbausteine", "Teil 1", "Übung starten"},
       .route = "/sprachbausteine/exercise?timed=true&type=1",
       .then =
           [](RealApp& app, DevBackend&) {
             answerAGapAndCheck(app);
             return std::shared_ptr<void>();
           }},
      {.name = "reading_exercise_checked",
       .start = Start::signedIn,
       .steps = {"Üben", "ueben-card-lesen", "Teil 1", "Übung starten", "Antworten prüfen",
                 waitShown("Speichern und beenden")},
       .route = "/reading/exercise?timed=true&type=1"},
      {.name = "exams_module_config",
       .start = Start::signedIn,
       .steps = {"Exams", "exams-open-schreiben-mt1-t1"},
       .route = "/exams/schreiben/1/config?modelltest=1"},
      {.name = "exams_module_exercise",
       .start = Start::signedIn,
       .steps = {"Exams", "exams-open-schreiben-mt1-t1", "Übung ansehen"},
       .route = "/exams/schreiben/1/exercise?timed=false"},
      {.name = "exams_module_result",
       .start = Start::signedIn,
       .steps = {"Exams", "exams-open-sprachbausteine-mt1-t1", "zr-mode-practice", "Übung starten", waitShown("gap-1"),
                 "Antworten prüfen", "Speichern und beenden"},
       .route = "/exams/sprachbausteine/1/result?attemptId=*"},
      {.name = "exam_day_result",
       .start = Start::signedIn,
       .steps = {"Prüfungstag", "exam-session-action-sess-open"},
       .route = "/exam-day/attempt/att-u1-sess-open/result",
       .then =
           [](RealApp& app, DevBackend& backend) {
             for (const char* block : {"LESEN_SPRACHBAUSTEINE", "HOEREN", "SCHREIBEN"}) handInABlock(app, block);
             // The centre releases the result.
             backend.post("/__dev/examday/release");
             app.click("exam-attempt-result");
             return std::shared_ptr<void>();
           }},
      // The score preview closes the guided tour: the page under the tour's dim takes no
      // clicks then, by design; the tour's own buttons are the ones swept.
      {"reading_tour_score",
       Start::signedIn,
       {"Profil", "reglages-tour", "tour:19"},
       "/reading/tour-score",
       {},
       {},
       {"frame"}},
      // Vocabulary, grammar, tips and registration.
      // "/vocab/soon" and "/grammar-exam" are left out: no control leads to them, and a launch
      // link opens only "/verify-email" and "/reset-password".
      {"vocab_home", Start::signedIn, vocabSteps({}), "/vocab"},
      {"vocab_search", Start::signedIn, vocabSteps({typeInto("vocab-search", "wart"), waitShown("warten")}), "/vocab"},
      // A noun with five senses (the more/fewer toggle) and a verb with its tense chips.
      {"vocab_entry", Start::signedIn, vocabSteps({"Termin", waitShown("Kann ich")}), "/vocab/entry/n-termin"},
      {"vocab_entry_verb", Start::signedIn, vocabSteps({"vocab-pos-verb", "abholen", waitShown("vocab-tense-chip")}),
       "/vocab/entry/v-abholen"},
      {"vocab_deck", Start::signedIn, vocabSteps({"Wörter-Stapel", waitShown("vocab-swipe-card")}),
       "/vocab/flashcards?pos=noun"},
      {"vocab_deck_done", Start::signedIn, vocabSteps(deckRound()), "/vocab/flashcards?pos=noun"},
      // Adverbs: their questions always offer four choices (an article question has three),
      // so every start shows the same controls.
      {"vocab_quiz", Start::signedIn,
       vocabSteps({"vocab-pos-adv", "Multiple-Choice-Quiz", waitShown("vocab-quiz-option-3")}), "/vocab/quiz?pos=adv"},
      {"vocab_quiz_result", Start::signedIn, vocabSteps(quizRound()), "/vocab/quiz/result"},
      {"grammar_result", Start::signedIn, grammarRoundSteps(), "/grammar-daily/result?*"},
      // The tip sheets open only from a result page's tips button (here a reading part handed
      // in unanswered); the list only from a sheet.
      {"prep_tip_sheet", Start::signedIn, tipSheetSteps({}), "/prep-tips/lesen/1"},
      {"prep_tips_list", Start::signedIn, tipSheetSteps({"prep-tips-all", waitShown("prep-tip-12")}), "/prep-tips"},
      // The registration sent: the page shows its "check your inbox" panel.
      {"registration_inbox",
       Start::signedOut,
       {"onboarding-sign-in", "login-create-account", typeInto("register-first-name", "Kira"),
        typeInto("register-last-name", "Keller"), typeInto("register-email", "kira@sorvani.test"),
        typeInto("register-phone", "+49 30 1234567"), typeInto("register-password", "Kira2024!"),
        typeInto("register-confirm-password", "Kira2024!"), "register-submit", waitShown("register-back-to-login")},
       "/register"},
  };
  return pages;
}

bool routeMatches(const std::string& pattern, const std::string& route) {
  const auto star = pattern.find('*');
  if (star == std::string::npos) return pattern == route;
  const std::string head = pattern.substr(0, star), rest = pattern.substr(star + 1);
  if (route.compare(0, head.size(), head) != 0) return false;
  for (std::size_t at = head.size(); at <= route.size(); ++at)
    if (routeMatches(rest, route.substr(at))) return true;
  return false;
}

const SweepPage& shellChromePage() {
  static const SweepPage page{"shell_chrome", Start::signedIn, {}, "/home"};
  return page;
}

}  // namespace sorvani::testing
