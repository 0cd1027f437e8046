'use strict';
// Reading: the model tests (three parts each), the part's sessions of the signed-in learner
// and the scoring of a submission against the answer key. The submission itself (attempt id
// check, 409 "ATTEMPT_ID_TAKEN", fault injection) is stored by routes/submit.js; this file
// only adds the score and the session record to its answer.
//
//   GET  /api/reading/exercise?modelltest=n   the model test (1 to 3), 404 otherwise
//   GET  /api/reading/sessions?teilNumber=t   the learner's stored attempts of that part, newest first
//   POST /api/reading/submit                  { id, teil_id, answers, attemptId, modelltestNumber, ... }

const MODELLTESTS = {
  1: {
    contentRevision: 'lesen-mt1-r3',
    issuedAt: '2026-11-02T08:00:00Z',
    teile: [
      {
        id: '1',
        kind: 'textTitle',
        label: 'Teil 1',
        instruction: 'Lesen Sie die Texte 1 bis 5 und die Überschriften A bis H. Welche Überschrift passt zu welchem Text?',
        texts: [
          { id: '1', von: '', an: '', body: 'Ab dem ersten Dezember öffnet die Gemeindebibliothek auch sonntags von zehn bis vierzehn Uhr. Damit reagiert die Leitung auf viele Wünsche von Berufstätigen, die unter der Woche keine Zeit finden.', content: '' },
          { id: '2', von: '', an: '', body: 'Wegen Bauarbeiten an der Brücke fahren die Busse der Linie 7 ab Montag eine Umleitung über die Hauptstraße. Fahrgäste sollten etwa zehn Minuten mehr einplanen.', content: '' },
          { id: '3', von: '', an: '', body: 'Der Sportverein sucht ehrenamtliche Trainerinnen und Trainer für die Kinderfußballgruppen. Erfahrung ist nicht nötig, der Verein bietet eine kostenlose Schulung an.', content: '' },
          { id: '4', von: '', an: '', body: 'Im Rathaus können Bürgerinnen und Bürger ihre Termine jetzt online buchen. Wer keinen Internetzugang hat, ruft weiterhin die bekannte Servicenummer an.', content: '' },
          { id: '5', von: '', an: '', body: 'Das Straßenfest in der Altstadt findet trotz des schlechten Wetters statt. Die Veranstalter haben zusätzliche Zelte aufgestellt, damit niemand nass wird.', content: '' },
        ],
        titles: [
          { id: 'A', content: 'Längere Öffnungszeiten am Wochenende' },
          { id: 'B', content: 'Busse nehmen einen anderen Weg' },
          { id: 'C', content: 'Helfer für junge Sportler gesucht' },
          { id: 'D', content: 'Behördentermine bequem im Netz' },
          { id: 'E', content: 'Feiern auch bei Regen' },
          { id: 'F', content: 'Bibliothek schließt für immer' },
          { id: 'G', content: 'Neue Brücke eröffnet' },
          { id: 'H', content: 'Fußballturnier abgesagt' },
        ],
        correctMatches: { 1: 'A', 2: 'B', 3: 'C', 4: 'D', 5: 'E' },
      },
      {
        id: '2',
        kind: 'emailMcq',
        label: 'Teil 2',
        instruction: 'Lesen Sie die E-Mail und die Aufgaben. Wählen Sie für jede Aufgabe die richtige Lösung.',
        cautionNote: 'Achtung: Es gibt jeweils nur eine richtige Lösung.',
        sender: 'Miriam Hofstätter',
        receiver: 'Daniel Wegner',
        date: '14. November',
        subject: 'Umzug am Wochenende',
        content: 'Lieber Daniel,\n\nvielen Dank, dass du mir beim Umzug helfen willst! Wir treffen uns am Samstag um acht Uhr vor meiner alten Wohnung in der Lindenstraße. Mein Bruder bringt den Transporter mit, wir müssen also nichts mieten. Die Küche ist schon verpackt, aber die Möbel im Wohnzimmer müssen wir noch auseinanderbauen. Bitte bring deinen Akkuschrauber mit.\n\nMittags bestelle ich Pizza für alle. Am Abend möchte ich in der neuen Wohnung eine kleine Einweihungsfeier machen – hast du Lust zu bleiben?\n\nViele Grüße\nMiriam',
        quotedThread: '',
        questions: [
          { id: 'q1', content: 'Wann beginnt der Umzug?', options: [{ id: 'a', content: 'Am Samstag um acht Uhr' }, { id: 'b', content: 'Am Sonntag um acht Uhr' }, { id: 'c', content: 'Am Samstag um zehn Uhr' }], correctOptionId: 'a' },
          { id: 'q2', content: 'Woher kommt der Transporter?', options: [{ id: 'a', content: 'Miriam mietet ihn.' }, { id: 'b', content: 'Miriams Bruder bringt ihn mit.' }, { id: 'c', content: 'Daniel leiht ihn von der Arbeit.' }], correctOptionId: 'b' },
          { id: 'q3', content: 'Was soll Daniel mitbringen?', options: [{ id: 'a', content: 'Umzugskartons' }, { id: 'b', content: 'Essen für alle' }, { id: 'c', content: 'Einen Akkuschrauber' }], correctOptionId: 'c' },
          { id: 'q4', content: 'Was plant Miriam für den Abend?', options: [{ id: 'a', content: 'Eine kleine Feier in der neuen Wohnung' }, { id: 'b', content: 'Ein Essen im Restaurant' }, { id: 'c', content: 'Sie will früh schlafen gehen.' }], correctOptionId: 'a' },
        ],
      },
      {
        id: '3',
        kind: 'situationAnnouncement',
        label: 'Teil 3',
        instruction: 'Lesen Sie die Situationen 1 bis 4 und die Anzeigen A bis F. Welche Anzeige passt zu welcher Situation?',
        situations: [
          { id: '1', content: 'Ihre Nachbarin möchte am Wochenende mit ihren Kindern einen Ausflug in die Natur machen.' },
          { id: '2', content: 'Ein Kollege sucht einen Abendkurs, um seine Computerkenntnisse zu verbessern.' },
          { id: '3', content: 'Sie möchten Ihr altes Fahrrad verkaufen.' },
          { id: '4', content: 'Ihr Freund sucht eine günstige Wohnung in der Nähe der Universität.' },
        ],
        announcements: [
          { id: 'A', title: 'Familienwanderung im Stadtwald', content: 'Jeden Sonntag um 10 Uhr, Treffpunkt am Waldparkplatz. Für Kinder ab fünf Jahren.' },
          { id: 'B', title: 'Tabellenkalkulation für Einsteiger', content: 'Volkshochschule, dienstags 18 bis 20 Uhr, acht Termine.' },
          { id: 'C', title: 'Flohmarkt auf dem Marktplatz', content: 'Verkaufen Sie Gebrauchtes! Standgebühr 10 Euro, Anmeldung im Bürgerbüro.' },
          { id: 'D', title: 'Zimmer frei', content: '14 m² im Studentenwohnheim, fünf Minuten zur Uni, 290 Euro warm.' },
          { id: 'E', title: 'Kinderkino', content: 'Samstags um 15 Uhr Zeichentrickfilme im Gemeindesaal.' },
          { id: 'F', title: 'Fahrradwerkstatt', content: 'Reparaturen aller Art, schnell und günstig.' },
        ],
        correctMatches: { 1: 'A', 2: 'B', 3: 'C', 4: 'D' },
      },
    ],
  },
  2: {
    contentRevision: 'lesen-mt2-r1',
    issuedAt: '2026-11-09T08:00:00Z',
    teile: [
      {
        id: '1',
        kind: 'textTitle',
        label: 'Teil 1',
        instruction: 'Lesen Sie die Texte und die Überschriften. Welche Überschrift passt?',
        texts: [
          { id: '1', von: 'Hausverwaltung Schmidt', an: 'Alle Mieterinnen und Mieter', body: 'Am Donnerstag wird zwischen neun und zwölf Uhr das Wasser im ganzen Haus abgestellt. Bitte füllen Sie vorher einige Flaschen ab.', content: '' },
          { id: '2', von: '', an: '', body: 'Die Kantine bietet ab sofort jeden Tag ein vegetarisches Gericht an. Außerdem gibt es jetzt frisches Obst an der Kasse.', content: '' },
          { id: '3', von: '', an: '', body: '', content: 'Wer im Winter mit dem Auto fährt, sollte die Reifen rechtzeitig wechseln lassen. Viele Werkstätten sind im November ausgebucht.' },
        ],
        titles: [
          { id: 'A', content: 'Kein Wasser am Vormittag' },
          { id: 'B', content: 'Gesünder essen bei der Arbeit' },
          { id: 'C', content: 'Früh an Winterreifen denken' },
          { id: 'D', content: 'Neue Hausverwaltung' },
        ],
        correctMatches: { 1: 'A', 2: 'B', 3: 'C' },
      },
      {
        id: '2',
        kind: 'emailMcq',
        label: 'Teil 2',
        instruction: 'Lesen Sie die E-Mail und beantworten Sie die Fragen.',
        cautionNote: '',
        sender: 'Kundenservice Stadtwerke',
        receiver: 'Frau Aydın',
        date: '3. Oktober',
        subject: 'Ihre Anfrage zum Zählerstand',
        content: 'Sehr geehrte Frau Aydın,\n\nvielen Dank für Ihre Nachricht. Den Zählerstand können Sie uns bis zum 15. Oktober telefonisch oder über unser Kundenportal mitteilen. Ein Mitarbeiter kommt nur dann zu Ihnen, wenn wir bis dahin keine Angabe erhalten.\n\nMit freundlichen Grüßen\nIhr Kundenservice',
        quotedThread: 'Guten Tag, ich bin im Oktober drei Wochen verreist. Wie kann ich den Zählerstand melden? Mit freundlichen Grüßen, Selin Aydın',
        questions: [
          { id: 'q1', content: 'Bis wann muss Frau Aydın den Zählerstand melden?', options: [{ id: 'a', content: 'Bis zum 3. Oktober' }, { id: 'b', content: 'Bis zum 15. Oktober' }, { id: 'c', content: 'Nach ihrer Reise' }], correctOptionId: 'b' },
          { id: 'q2', content: 'Wann kommt ein Mitarbeiter vorbei?', options: [{ id: 'a', content: 'Immer im Oktober' }, { id: 'b', content: 'Nur auf Wunsch' }, { id: 'c', content: 'Wenn keine Angabe kommt' }], correctOptionId: 'c' },
        ],
      },
      {
        id: '3',
        kind: 'situationAnnouncement',
        label: 'Teil 3',
        instruction: 'Welche Anzeige passt zu welcher Situation?',
        situations: [
          { id: '1', content: 'Sie möchten am Abend Spanisch lernen.' },
          { id: '2', content: 'Ihre Tochter sucht einen Ferienjob.' },
        ],
        announcements: [
          { id: 'A', title: 'Sprachschule Mundo', content: 'Spanisch und Italienisch, Kurse ab 19 Uhr.' },
          { id: 'B', title: 'Aushilfen gesucht', content: 'Eisdiele sucht Schülerinnen und Schüler für Juli und August.' },
          { id: 'C', title: 'Nachhilfe Mathe', content: 'Erfahrene Lehrerin gibt Einzelstunden.' },
        ],
        correctMatches: { 1: 'A', 2: 'B' },
      },
    ],
  },
  3: {
    contentRevision: 'lesen-mt3-r1',
    issuedAt: '2026-11-16T08:00:00Z',
    teile: [
      {
        id: '1',
        kind: 'textTitle',
        label: 'Teil 1',
        instruction: 'Lesen Sie die Meldungen und die Überschriften. Welche Überschrift passt zu welcher Meldung?',
        texts: [
          { id: '1', von: '', an: '', body: 'Das Hallenbad am Stadtpark wird im Januar renoviert und bleibt sechs Wochen geschlossen. Schwimmkurse finden in dieser Zeit im Nachbarort statt.', content: '' },
          { id: '2', von: '', an: '', body: 'Auf dem Wochenmarkt gibt es ab sofort einen Stand, an dem man kaputte Haushaltsgeräte kostenlos reparieren lassen kann.', content: '' },
          { id: '3', von: '', an: '', body: 'Die Musikschule lädt am Sonntag zu einem Tag der offenen Tür ein. Kinder dürfen alle Instrumente ausprobieren.', content: '' },
        ],
        titles: [
          { id: 'A', content: 'Schwimmen nur im Nachbarort' },
          { id: 'B', content: 'Reparieren statt wegwerfen' },
          { id: 'C', content: 'Instrumente zum Ausprobieren' },
          { id: 'D', content: 'Neuer Wochenmarkt eröffnet' },
        ],
        correctMatches: { 1: 'A', 2: 'B', 3: 'C' },
      },
      {
        id: '2',
        kind: 'emailMcq',
        label: 'Teil 2',
        instruction: 'Lesen Sie die E-Mail und die Aufgaben. Wählen Sie für jede Aufgabe die richtige Lösung.',
        cautionNote: '',
        sender: 'Personalabteilung',
        receiver: 'Herr Okafor',
        date: '20. November',
        subject: 'Ihr erster Arbeitstag',
        content: 'Sehr geehrter Herr Okafor,\n\nwir freuen uns, dass Sie am 1. Dezember bei uns anfangen. Bitte kommen Sie um halb neun an den Empfang im Erdgeschoss. Ihren Ausweis bekommen Sie dort.\n\nMit freundlichen Grüßen\nIhre Personalabteilung',
        quotedThread: '',
        questions: [
          { id: 'q1', content: 'Wann soll Herr Okafor kommen?', options: [{ id: 'a', content: 'Um acht Uhr' }, { id: 'b', content: 'Um halb neun' }, { id: 'c', content: 'Um neun Uhr' }], correctOptionId: 'b' },
          { id: 'q2', content: 'Wo bekommt er seinen Ausweis?', options: [{ id: 'a', content: 'Am Empfang' }, { id: 'b', content: 'Bei seinem Chef' }, { id: 'c', content: 'Per Post' }], correctOptionId: 'a' },
        ],
      },
      {
        id: '3',
        kind: 'situationAnnouncement',
        label: 'Teil 3',
        instruction: 'Lesen Sie die Situationen und die Anzeigen. Welche Anzeige passt zu welcher Situation?',
        situations: [
          { id: '1', content: 'Sie suchen jemanden, der während Ihres Urlaubs Ihre Katze füttert.' },
          { id: '2', content: 'Ihre Kollegin möchte am Wochenende einen Yogakurs besuchen.' },
        ],
        announcements: [
          { id: 'A', title: 'Tiersitterin frei', content: 'Zuverlässige Studentin versorgt Ihre Haustiere, auch über die Feiertage.' },
          { id: 'B', title: 'Yoga am Samstag', content: 'Anfängerkurs im Gemeindehaus, samstags 9 bis 10.30 Uhr.' },
          { id: 'C', title: 'Hundeschule', content: 'Kurse für junge Hunde, dienstags und donnerstags.' },
        ],
        correctMatches: { 1: 'A', 2: 'B' },
      },
    ],
  },
};

function partOf(modelltest, teilId) {
  const mt = MODELLTESTS[modelltest] || MODELLTESTS[1];
  return mt.teile.find((t) => t.id === String(teilId));
}

// Correct items of a part: matched texts/situations or answered questions.
function scoreReading(part, answers) {
  if (!part || !answers || typeof answers !== 'object') return null;
  if (part.questions) {
    const total = part.questions.length;
    const correct = part.questions.filter((q) => answers[q.id] === q.correctOptionId).length;
    return { correct, total };
  }
  const items = part.texts || part.situations || [];
  const correct = items.filter((i) => part.correctMatches[i.id] !== undefined && answers[i.id] === part.correctMatches[i.id]).length;
  return { correct, total: items.length };
}

module.exports = function registerReading({ app, accounts, practice, sendError, onReset }) {
  const requireAuth = accounts.requireAuth();
  let sessions = []; // { userId, teilNumber, attemptId, score, completedAt, durationSeconds, remark }
  onReset(() => {
    sessions = [];
  });

  app.get('/api/reading/exercise', requireAuth, (req, res) => {
    const n = Number(req.query.modelltest || 1);
    if (!MODELLTESTS[n]) return sendError(res, 404, 'MODELLTEST_NOT_FOUND');
    return res.json(MODELLTESTS[n]);
  });

  app.get('/api/reading/sessions', requireAuth, (req, res) => {
    const teil = String(req.query.teilNumber || '');
    const list = sessions
      .filter((s) => s.userId === req.user.id && (!teil || s.teilNumber === teil))
      .sort((a, b) => (a.completedAt < b.completedAt ? 1 : -1))
      .map(({ userId, teilNumber, ...rest }) => rest);
    res.json(list);
  });

  // Runs before routes/submit.js stores the attempt: adds the score and the session.
  app.post('/api/reading/submit', requireAuth, (req, res, next) => {
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    const part = partOf(body.modelltestNumber, body.teil_id);
    const counts = scoreReading(part, body.answers);
    const json = res.json.bind(res);
    res.json = (answer) => {
      if (res.statusCode === 201 && answer && answer.attemptId) {
        const score = counts && counts.total > 0 ? Math.round((100 * counts.correct) / counts.total) : answer.score;
        answer.score = score;
        sessions.push({
          userId: req.user.id,
          teilNumber: String(body.teil_id || ''),
          attemptId: answer.attemptId,
          score,
          completedAt: typeof body.tested_at === 'string' ? body.tested_at : new Date().toISOString(),
          durationSeconds: Number.isFinite(body.durationSeconds) ? body.durationSeconds : 0,
          remark: typeof body.remark === 'string' ? body.remark : '',
        });
        practice.record(req.user.id, { skill: 'lesen', teil: body.teil_id, score, durationSeconds: body.durationSeconds });
      }
      return json(answer);
    };
    next();
  });
};

module.exports.MODELLTESTS = MODELLTESTS;
