// The learner's texts for failures, per language, from the shipped text tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/l10n/app_localizations.h"
#include "app/l10n/bundle_paths.h"
#include "app/network/network_error_l10n.h"
#include "sorvani/http/types.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// A message key with the exact text expected for it in German, English and French. The rows are
// written out here and not read from the shipped tables, so a change to a shipped text has to be
// made here too. The tests below use the table to check the plain lookup, the lookup by message
// key, and that no message key lacks a row. The later tests go one step further and check which
// text is chosen for a given exception.
struct Row {
  // The start of the key matters: rows beginning with "error" are texts for classes of failure,
  // and the message-key lookup does not accept them. The others are expected to be found both
  // ways.
  const char* key;
  const char* de;
  const char* en;
  const char* fr;
};

// Every text, word for word.
const Row kRows[] = {
    // clang-format off
    {"errorGeneric", "Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut.", "Something went wrong. Please try again.", "Une erreur est survenue. Réessayez."},
    {"errorRateLimited", "Du hast es zu oft versucht. Warte kurz und versuche es erneut.", "You’ve tried too many times. Wait a moment, then try again.", "Tu as fait trop d’essais. Attends un moment, puis réessaie."},
    {"errorServerUnavailable", "Server nicht erreichbar. Versuchen Sie es später erneut.", "Server unavailable. Try again later.", "Serveur indisponible. Réessayez plus tard."},
    {"errorNoInternet", "Keine Verbindung. Prüfen Sie das Netzwerk und versuchen Sie es erneut.", "No connection. Check your network and try again.", "Pas de connexion. Vérifiez le réseau et réessayez."},
    {"errorTimeout", "Zeitüberschreitung. Prüfen Sie Ihre Verbindung.", "Request timed out. Check your connection.", "Délai dépassé. Vérifiez votre connexion."},
    {"errorServer", "Serverfehler. Versuchen Sie es später erneut.", "Server error. Try again later.", "Erreur du serveur. Réessayez plus tard."},
    {"errorNotFound", "Ressource nicht gefunden.", "Resource not found.", "Ressource introuvable."},
    {"writingDailyLimit", "Sie haben Ihre 2 Schreiben-Korrekturen für heute verbraucht. Versuchen Sie es morgen erneut.", "You have used your 2 Schreiben corrections for today. Try again tomorrow.", "Vous avez utilisé vos 2 corrections Schreiben du jour. Réessayez demain."},
    {"writingContentRequired", "Schreiben Sie Ihren Text, bevor Sie absenden.", "Write your text before submitting.", "Écrivez votre texte avant de valider."},
    {"authInvalidCredentials", "Ungültiger Identifikator oder Passwort.", "Invalid identifier or password.", "Identifiant ou mot de passe invalide."},
    {"authEmailNotVerified", "Bitte bestätigen Sie Ihre E-Mail-Adresse. Bei Bedarf haben wir einen neuen Bestätigungslink gesendet.", "Please verify your email to continue. If needed, we sent you a new verification link.", "Veuillez vérifier votre adresse e-mail pour continuer. Si besoin, un nouveau lien de vérification vous a été envoyé."},
    {"authSessionExpired", "Ihre Sitzung ist abgelaufen. Bitte melden Sie sich erneut an.", "Your session has expired. Please sign in again.", "Votre session a expiré. Veuillez vous reconnecter."},
    {"authSessionRevoked", "Sie haben sich auf einem anderen Gerät angemeldet. Bitte melden Sie sich hier erneut an.", "You signed in on another device. Please sign in again here.", "Vous vous êtes connecté sur un autre appareil. Veuillez vous reconnecter ici."},
    {"authUnauthorized", "Nicht autorisiert. Bitte melden Sie sich erneut an.", "Unauthorized. Please login again.", "Non autorisé. Veuillez vous connecter à nouveau."},
    {"examDayNoPlaysLeft", "Diese Aufnahme wurde bereits abgespielt.", "This recording has already been played.", "Cet enregistrement a déjà été écouté."},
    {"listeningAudioTokenExpired", "Der Audio-Link ist abgelaufen. Bitte erneut abspielen.", "This audio link expired. Please play again.", "Le lien audio a expiré. Relancez la lecture."},
    {"authAccountInactive", "Konto ist inaktiv. Bitte kontaktieren Sie Ihren Schuladministrator.", "Account is inactive. Please contact your school administrator.", "Compte inactif. Veuillez contacter votre administrateur scolaire."},
    {"authIdentifierNotFound", "Identifikator nicht gefunden. Bitte überprüfen Sie Ihre E-Mail.", "Identifier not found. Please check your email.", "Identifiant non trouvé. Vérifiez votre email."},
    {"authUserNotFound", "Benutzer nicht gefunden. Bitte überprüfen Sie Ihr Reset-Token.", "User not found. Please check your reset token.", "Utilisateur non trouvé. Vérifiez votre token de réinitialisation."},
    {"authLoginFailed", "Anmeldung fehlgeschlagen", "Login failed", "Échec de la connexion"},
    {"authValidationError", "Datenvalidierungsfehler", "Data validation error", "Erreur de validation des données"},
    {"validationPasswordMinEight", "Passwort muss mindestens 8 Zeichen haben", "Password must be at least 8 characters", "Le mot de passe doit contenir au moins 8 caractères"},
    {"validationPasswordTooLong", "Das Passwort ist zu lang (höchstens 72 Byte).", "The password is too long (72 bytes maximum).", "Le mot de passe est trop long (72 octets maximum)."},
    {"validationPasswordNeedsUppercase", "Das Passwort muss mindestens einen Großbuchstaben enthalten.", "The password must contain at least one uppercase letter.", "Le mot de passe doit contenir au moins une majuscule."},
    {"validationPasswordNeedsDigit", "Das Passwort muss mindestens eine Ziffer enthalten.", "The password must contain at least one digit.", "Le mot de passe doit contenir au moins un chiffre."},
    {"validationPasswordNeedsSpecial", "Das Passwort muss mindestens ein Sonderzeichen enthalten (z. B. ! ? @ #).", "The password must contain at least one special character (e.g. ! ? @ #).", "Le mot de passe doit contenir au moins un caractère spécial (ex. ! ? @ #)."},
    {"authResetAlreadyRequested", "Passwort-Reset ist bereits in Bearbeitung. Bitte warten Sie, bevor Sie eine neue Anfrage stellen.", "Password reset is already in process. Please wait before making a new request.", "Une demande de réinitialisation est déjà en cours. Veuillez patienter avant de faire une nouvelle demande."},
    {"authPasswordUpdateFailed", "Passwort-Update fehlgeschlagen.", "Password update failed.", "Échec de la mise à jour du mot de passe."},
    {"authResetTokenExpired", "Das Reset-Token ist abgelaufen. Bitte fordern Sie eine neue Passwort-Reset an.", "The reset token has expired. Please request a new password reset.", "Le token de réinitialisation a expiré. Veuillez demander une nouvelle réinitialisation de mot de passe."},
    {"authNoResetProcess", "Kein Passwort-Reset in Bearbeitung.", "No password reset in process.", "Aucun processus de réinitialisation en cours."},
    {"authSamePassword", "Das neue Passwort muss sich vom alten Passwort unterscheiden.", "The new password must be different from the old password.", "Le nouveau mot de passe doit être différent de l'ancien mot de passe."},
    {"authVerificationLinkExpired", "Der Bestätigungslink ist abgelaufen.", "The verification link has expired.", "Le lien de vérification a expiré."},
    {"authEmailAlreadyVerified", "Diese E-Mail ist bereits bestätigt. Bitte melden Sie sich an.", "This email is already verified. Sign in.", "Cette adresse est déjà vérifiée. Connectez-vous."},
    {"authInvalidResetToken", "Ungültiges Token.", "Invalid token.", "Token de réinitialisation invalide."},
    {"authTokenRequired", "Reset-Token ist erforderlich.", "Reset token is required.", "Le token de réinitialisation est requis."},
    {"authInvalidToken", "Ungültiges oder abgelaufenes Token.", "Invalid or expired token.", "Token invalide ou expiré."},
    {"authTimeoutError", "Anfrage-Timeout. Bitte versuchen Sie es erneut.", "Request timeout. Please try again.", "Délai d'attente dépassé. Veuillez réessayer."},
    {"authServerUnavailableError", "Server nicht verfügbar. Bitte versuchen Sie es später erneut.", "Server unavailable. Please try again later.", "Serveur indisponible. Veuillez réessayer plus tard."},
    {"authServerError", "Serverfehler. Bitte versuchen Sie es später erneut.", "Server error. Please try again later.", "Erreur du serveur. Veuillez réessayer plus tard."},
    {"settingsProfileSaveFailed", "Profil konnte nicht aktualisiert werden. Bitte erneut versuchen.", "Could not update profile. Please try again.", "Impossible de mettre à jour le profil. Réessayez."},
    {"settingsPasswordChangeFailed", "Passwort konnte nicht geändert werden. Bitte erneut versuchen.", "Could not change password. Please try again.", "Impossible de modifier le mot de passe. Réessayez."},
    {"settingsInvalidCurrentPassword", "Aktuelles Passwort ist falsch", "Current password is incorrect", "Mot de passe actuel incorrect"},
    {"authServerAnswerInvalid", "Der Server hat eine unlesbare Antwort gesendet. Bitte versuchen Sie es später erneut.", "The server sent an unreadable answer. Please try again later.", "Le serveur a envoyé une réponse illisible. Veuillez réessayer plus tard."},
    // clang-format on
};

// Hands on the reference it gets from the lookup, so nothing here copies or owns the texts.
const AppLocalizations& l10n(const char* lang) { return lookupAppLocalizations(lang); }

// Keeps the copy of the text tables that the tests read in step with the sources.
class Texts : public ::testing::Test {
 protected:
  // Runs once before the first test of this suite, so the variable is in place before these tests
  // look up a text.
  static void SetUpTestSuite() {
    const char* src = std::getenv("SORVANI_SOURCE_DIR");
    // The last argument replaces a value that is already set. Without SORVANI_SOURCE_DIR the data
    // directory stays as the environment gave it.
    if (src) setenv("SORVANI_DATA_DIR", src, 1);  // read assets/l10n straight from the sources
  }
};

// Takes the exception by reference to its base, so its real type is kept and can still decide the
// text. Leaving out the fallback means that the caller has none.
std::string messageText(const std::exception& e, const char* lang, std::optional<std::string> fallback = {}) {
  return networkErrorToL10n(e, l10n(lang), fallback);
}

}  // namespace

// Works in two directions: each row must match the shipped texts, and each message key must have a
// row. The set starts full and is emptied row by row, so what is left at the end are the keys
// nobody wrote a text for.
TEST_F(Texts, EveryTextInEveryLanguage) {
  // The 35 keys of the server's answers, and the refused sign-in's own.
  std::set<std::string_view> keys(kAuthMessageKeys.begin(), kAuthMessageKeys.end());
  // The 35 and the one extra key give 36. A set keeps a duplicate only once, so a key listed twice
  // in place of another would lower the number.
  EXPECT_EQ(keys.size(), 36u);
  for (const auto& row : kRows) {
    EXPECT_EQ(l10n("de").text(row.key), row.de) << row.key;
    EXPECT_EQ(l10n("en").text(row.key), row.en) << row.key;
    EXPECT_EQ(l10n("fr").text(row.key), row.fr) << row.key;
    // Erasing a key that is not in the set does nothing, so the "error" rows pass through here
    // without harm.
    keys.erase(row.key);
    // Position 0 makes this a prefix test: "errorServer" is skipped, while "authServerError" is
    // checked, because its "Error" is not at the start.
    if (std::string_view(row.key).rfind("error", 0) != 0) {
      // One language is enough here, as all three texts were compared above. The expected text is
      // wrapped because the function returns an empty optional for a key it does not accept.
      EXPECT_EQ(authMessageKeyToL10n(row.key, l10n("fr")), std::optional<std::string>(row.fr)) << row.key;
    }
  }
  EXPECT_TRUE(keys.empty()) << "message keys without a text row";
  // An unknown key gives no text, so the caller can go on to the server's message or its fallback.
  EXPECT_EQ(authMessageKeyToL10n("authSomethingNew", l10n("de")), std::nullopt);
  // This key does have a text in the tables, yet it is refused: being in the tables is not enough
  // to count as a message key.
  EXPECT_EQ(authMessageKeyToL10n("errorGeneric", l10n("de")), std::nullopt);
  // Texts the learner is never shown: a device write that failed is told like any other
  // failure of its call, and a session wipe or the settings file report nothing.
  for (const char* gone :
       {"authDeviceStorageFailed", "sessionWipeFailedNotice", "prefsUnreadableNotice", "prefsCorruptNotice"}) {
    // Checked on both sides: the key is not accepted as a message key, and no language still
    // carries a text for it.
    EXPECT_EQ(authMessageKeyToL10n(gone, l10n("de")), std::nullopt) << gone;
    for (const char* lang : {"de", "en", "fr"}) EXPECT_FALSE(l10n(lang).has(gone)) << gone << " " << lang;
  }
}

// The two arrays are matched by position: errors[0] is the rate limit and en[0] its text. A new
// class needs an entry at the same place in both.
TEST_F(Texts, ClassTextsByLanguage) {
  const char* en[] = {"You’ve tried too many times. Wait a moment, then try again.",
                      "Server unavailable. Try again later.",
                      "No connection. Check your network and try again.",
                      "Request timed out. Check your connection.",
                      "Server error. Try again later.",
                      "Resource not found."};
  // The six exceptions have different types, so they are held as exception_ptr, which keeps the
  // real type. The message "x" must never show up in a result.
  const std::exception_ptr errors[] = {
      std::make_exception_ptr(RateLimitException("x")),  std::make_exception_ptr(ServerUnavailableException("x")),
      std::make_exception_ptr(NoInternetException("x")), std::make_exception_ptr(TimeoutException("x")),
      std::make_exception_ptr(ServerException("x")),     std::make_exception_ptr(NotFoundException("x")),
  };
  for (std::size_t i = 0; i < std::size(errors); ++i) {
    // The class text wins over the caller's fallback.
    EXPECT_EQ(networkErrorToL10n(errors[i], l10n("en"), std::string("fallback")), en[i]);
  }
  // The same rule through the overload that takes an exception by reference, here with no message
  // given and in the other two languages.
  EXPECT_EQ(messageText(NotFoundException(), "de", "fallback"), "Ressource nicht gefunden.");
  EXPECT_EQ(messageText(NoInternetException(), "fr"), "Pas de connexion. Vérifiez le réseau et réessayez.");
}

// Shows the order in which a text is chosen for an AuthException: a known key first, then the
// exception's own message, then the caller's fallback, and the generic text last.
TEST_F(Texts, AuthAndValidationTexts) {
  // The key wins over the message, so "ignored" must not appear.
  EXPECT_EQ(messageText(AuthException("ignored", "authSessionRevoked"), "de"),
            "Sie haben sich auf einem anderen Gerät angemeldet. Bitte melden Sie sich hier erneut an.");
  for (const char* lang : {"de", "en", "fr"}) {
    // The key is unknown, so the message is used as it stands, untranslated in each language.
    EXPECT_EQ(messageText(AuthException("Bad request.", "notInTheTable"), lang), "Bad request.");
    // An empty key counts as no key and does not lead to an empty text.
    EXPECT_EQ(messageText(AuthException("Bad request.", ""), lang), "Bad request.");
    // A validation message is passed on word for word, so this French sentence is also what the
    // German and English settings give.
    EXPECT_EQ(messageText(ValidationException("Le champ « x » est requis"), lang), "Le champ « x » est requis");
    // With neither key nor message the fallback is used, again untranslated.
    EXPECT_EQ(messageText(AuthException(), lang, "Anmeldung fehlgeschlagen"), "Anmeldung fehlgeschlagen");
    EXPECT_EQ(messageText(AuthException(), lang), l10n(lang).text("errorGeneric"));
    // Unlike the AuthException above, a ValidationException without a message goes straight to the
    // generic text and passes over the fallback.
    EXPECT_EQ(messageText(ValidationException(), lang, "fallback"), l10n(lang).text("errorGeneric"));
  }
  // Calls the AuthException step directly: a known key is enough even when the message is empty.
  EXPECT_EQ(authExceptionToL10n(AuthException("", "authLoginFailed"), l10n("fr")), "Échec de la connexion");
}

// These failures have no text of their own, so the result depends only on whether the caller gave
// a fallback. Their own messages are for developers and must not reach the screen.
TEST_F(Texts, UntypedFailuresGiveTheFallbackOrTheGenericText) {
  // A plain NetworkException's message is never shown.
  EXPECT_EQ(messageText(NetworkException("Bad request."), "en", "Try later"), "Try later");
  EXPECT_EQ(messageText(NetworkException("Bad request."), "en"), "Something went wrong. Please try again.");
  // An exception from outside the network code is treated the same way, so its technical wording
  // stays hidden.
  EXPECT_EQ(messageText(std::runtime_error("segfault at 0x0"), "de"),
            "Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut.");
  // An empty pointer holds no exception to look into and must still give a usable text.
  EXPECT_EQ(networkErrorToL10n(std::exception_ptr(), l10n("fr")), "Une erreur est survenue. Réessayez.");
  // An int is not derived from std::exception, so a handler for that base alone would miss it. It
  // must end at the fallback like the rest.
  EXPECT_EQ(networkErrorToL10n(std::make_exception_ptr(42), l10n("en"), std::string("F")), "F");

  // The request is only there because HttpError's constructor wants one; nothing is sent.
  http::Request r;
  r.path = "/api/progress/me";
  // The HTML guard's error carries no typed error.
  const http::HttpError guard(http::ErrorKind::badResponse, r, std::nullopt, "developer text");
  // The guard's message is ignored although it is not empty: with a fallback that one is shown,
  // without it the generic text.
  EXPECT_EQ(messageText(guard, "en", "F"), "F");
  EXPECT_EQ(messageText(guard, "de"), "Etwas ist schiefgelaufen. Bitte versuchen Sie es erneut.");
  // A transport error stands for its typed inner error.
  const http::HttpError mapped(http::ErrorKind::connectionError, r, std::nullopt, "x",
                               std::make_exception_ptr(NoInternetException()));
  // The text comes from the exception inside, not from the outer message "x".
  EXPECT_EQ(messageText(mapped, "en"), "No connection. Check your network and try again.");
  const http::HttpError auth(http::ErrorKind::badResponse, r, std::nullopt, "x",
                             std::make_exception_ptr(AuthException("", "authSessionExpired")));
  // The inner error may also be an AuthException. Its key then decides, just as if it had been
  // thrown without the HttpError around it.
  EXPECT_EQ(messageText(auth, "fr"), "Votre session a expiré. Veuillez vous reconnecter.");
}

// Needs no texts and so no fixture. The answer must be the same whether the NoInternetException
// comes bare, in an exception_ptr or inside an HttpError.
TEST(IsNoInternetError, LooksInsideTransportErrors) {
  http::Request r;
  EXPECT_TRUE(isNoInternetError(NoInternetException()));
  EXPECT_TRUE(isNoInternetError(std::make_exception_ptr(NoInternetException())));
  EXPECT_TRUE(isNoInternetError(http::HttpError(http::ErrorKind::connectionError, r, std::nullopt, "",
                                                std::make_exception_ptr(NoInternetException()))));
  // The kind alone does not decide. This is the same connectionError as above but without the
  // typed error inside, and it does not count as missing internet.
  EXPECT_FALSE(isNoInternetError(http::HttpError(http::ErrorKind::connectionError, r)));
  // A server that cannot be reached is a different case from a device without a connection, and
  // the learner gets a different text for it.
  EXPECT_FALSE(isNoInternetError(ServerUnavailableException()));
  // An empty pointer must be handled before any rethrow, because rethrowing a null exception_ptr
  // is undefined.
  EXPECT_FALSE(isNoInternetError(std::exception_ptr()));
}
