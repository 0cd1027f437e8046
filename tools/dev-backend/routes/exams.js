'use strict';
// What the exams catalogue needs beyond the practice modules' own routes: the speaking part
// list, served here only while no speaking route module (routes/speaking.js) does.

const fs = require('fs');
const path = require('path');

const SPEAKING_TEILS = [
  {
    id: '1',
    part: 1,
    title: 'Gemeinsam etwas planen',
    subtitle: 'Planen Sie mit Ihrem Partner einen Ausflug.',
    topicTitle: 'Aufgabe: Einen Ausflug mit der Klasse planen',
    durationMinutes: 6,
    progress: 0,
  },
  {
    id: '2',
    part: 2,
    title: 'Ein Thema präsentieren',
    subtitle: 'Stellen Sie ein Thema vor.',
    topicTitle: 'Aufgabe: Einkaufen im Internet',
    durationMinutes: 5,
    progress: 0,
  },
  {
    id: '3',
    part: 3,
    title: 'Über ein Thema sprechen',
    subtitle: 'Reagieren Sie auf die Präsentation Ihres Partners.',
    durationMinutes: 4,
    progress: 0,
  },
];

module.exports = function registerExams({ app, accounts }) {
  const speakingOwnsIt = fs.existsSync(path.join(__dirname, 'speaking.js'));
  if (speakingOwnsIt) return;
  app.get('/api/speaking/teils', accounts.requireAuth(), (_req, res) => res.json(SPEAKING_TEILS));
};
