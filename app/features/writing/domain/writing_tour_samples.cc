#include "app/features/writing/domain/writing_tour_samples.h"

#include "app/features/writing/data/writing_repository.h"

namespace sorvani::app {

std::vector<ExerciseType> WritingMockData::exerciseTypes() {
  ExerciseType t;
  t.id = "1";
  t.title = "E-Mail";
  t.subtitle = "Schreiben Sie eine E-Mail nach der Aufgabenstellung.";
  t.prompt =
      "Lesen Sie die Aufgabe unten. Schreiben Sie eine E-Mail mit etwa 30 Wörtern. Nutzen Sie das Formular rechts "
      "(oder den nächsten Bildschirm) für Ihren Text.";
  t.imagePath = kWritingModuleImageFallback;
  t.progress = 0;
  t.part = 1;
  t.durationMinutes = 15;
  t.playsAllowed = 0;
  return exerciseTypesWithModuleImageFallback({t});
}

std::vector<ExerciseAttempt> WritingMockData::attemptsFor(const std::string& teilId) {
  if (teilId != "1") return {};
  auto attempt = [](std::string id, std::string date, int score, int seconds, std::string feedback) {
    ExerciseAttempt a;
    a.id = std::move(id);
    a.date = std::move(date);
    a.score = score;
    a.durationSeconds = seconds;
    a.feedback = std::move(feedback);
    return a;
  };
  return {attempt("wh1", "2025-03-03T18:20:00Z", 72, 1260, "Gut strukturiert."),
          attempt("wh2", "2025-02-24T08:40:00Z", 58, 1500, "Achten Sie auf die Anrede.")};
}

WritingExercisePayload writingTourExerciseFor(const std::string&) {
  WritingExercisePayload p;
  p.id = "product-tour-schreiben";
  p.part = 1;
  p.title = "E-Mail";
  p.subtitle = "Schreiben Sie eine kurze E-Mail.";
  p.intro = "Lesen Sie die Aufgabe und schreiben Sie Ihre Antwort.";
  p.taskInstructions = "Schreiben Sie eine E-Mail mit etwa 30 Wörtern an Ihre Freundin Ilka.";
  p.bulletPoints = {"Bedanken Sie sich für die Einladung.", "Sagen Sie, wann Sie kommen können."};
  p.closingReminder = "Vergessen Sie die Anrede und den Gruß nicht.";
  p.prepDurationSeconds = 120;
  p.writingDurationMinutes = 30;
  p.registerChecklist = {"Betreff", "Anrede", "Einleitung", "Schluss"};
  return p;
}

WritingCorrectionResult writingTourSampleCorrection() {
  WritingCorrectionResult r;
  r.attemptId = kWritingTourAttemptId;
  r.status = "completed";
  r.score = 72;
  r.feedback = "Gut strukturiert.";
  r.originalText = "";
  r.correctedText = "Ich habe einen Fehler gemacht.";
  r.diff = {{WritingDiffOp::equal, "Ich habe "}, {WritingDiffOp::delete_, "ein"}, {WritingDiffOp::insert, "einen"}};
  WritingCorrectionItem item;
  item.original = "ein";
  item.corrected = "einen";
  item.explanation = "Akkusativ";
  item.errorType = "grammar";
  r.corrections = {item};
  return r;
}

}  // namespace sorvani::app
