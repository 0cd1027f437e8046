/*
 * Supplies fixed German sample data in the same types that the repository returns. Each call
 * builds new values, so a caller may change what it gets without affecting the next one. Only the
 * parts "1" and "2" have sample attempts.
 */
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
  // Goes through the image fallback like any other list, although the path is already set above.
  return exerciseTypesWithModuleImageFallback({t});
}

std::vector<ExerciseAttempt> WritingMockData::attemptsFor(const std::string& teilId) {
  // Score and seconds are both plain ints, so their order matters: 85, 320 is a score of 85 after
  // 320 seconds.
  auto attempt = [](std::string id, std::string date, int score, int seconds, std::string feedback) {
    ExerciseAttempt a;
    a.id = std::move(id);
    a.date = std::move(date);
    a.score = score;
    a.durationSeconds = seconds;
    a.feedback = std::move(feedback);
    return a;
  };
  // Listed from newest to oldest, as in the second part; the ids run on from s1 to s9, so none
  // repeats across parts.
  if (teilId == "1") {
    return {attempt("s1", "2025-03-01T14:30:00Z", 85, 320, "Gute Struktur. Achten Sie auf die Anrede."),
            attempt("s2", "2025-02-28T10:00:00Z", 72, 280, "Inhaltlich gut. Mehr Konnektoren verwenden."),
            attempt("s3", "2025-02-25T16:45:00Z", 90, 295, "Sehr gut. Nur kleine Rechtschreibfehler."),
            attempt("s4", "2025-02-20T09:15:00Z", 65, 410, "Üben Sie die Wortstellung und die Zeitformen."),
            attempt("s5", "2025-02-15T11:00:00Z", 78, 360, "Gute Ideen. Formulierung noch verbessern.")};
  }
  if (teilId == "2") {
    return {attempt("s6", "2025-03-02T15:00:00Z", 88, 380, "Klarer Aufbau. Gute Länge."),
            attempt("s7", "2025-02-26T14:20:00Z", 70, 420, "Thema getroffen. Mehr Varianten im Wortschatz."),
            attempt("s8", "2025-02-22T10:30:00Z", 92, 340, "Ausgezeichnet. Nur wenige Korrekturen nötig."),
            attempt("s9", "2025-02-18T09:00:00Z", 58, 500, "Weiter üben: Länge und Register.")};
  }
  return {};
}

// The argument is ignored, so part stays 1 whatever was asked for. No stimulus is set.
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
  // This status and the feedback below together make isComplete() true.
  r.status = "completed";
  r.score = 72;
  r.feedback = "Gut strukturiert.";
  // Set but empty, so it is written as "" and not as null.
  r.originalText = "";
  r.correctedText = "Ich habe einen Fehler gemacht.";
  // hasTrackChanges() needs these pieces as well as the corrected text. The equal and inserted
  // pieces join to "Ich habe einen", so the space ending the first one separates the words.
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
