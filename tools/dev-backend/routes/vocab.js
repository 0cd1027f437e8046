'use strict';
// Vocabulary of the week: a week of our own words (nouns with articles and plurals, verbs
// with auxiliaries and conjugations, adjectives, adverbs, prepositions), search, entries
// and the learner's word statuses. Texts come in French and English; with lang=en the
// senses are sent localised ("meaning" set), otherwise unlocalised.
//
// Control endpoints (loopback tests):
//   GET    /__dev/vocab/progress        { uploads: [{ userId, entryId, status }], statuses: { userId: { id: status } } }
//   DELETE /__dev/vocab/progress        forgets uploads and statuses
//   POST   /__dev/vocab/week            replaces the week answer with the body (sent as it is)
//   POST   /__dev/vocab/size            { words: n } a generated week of n words (benchmarks)

const verbConj = (stem, ich, du, er, wir, ihr, sie, prat, perf, k2, imp) => ({
  praesens: { ich, du, 'er/sie/es': er, wir, ihr, 'sie / Sie': sie },
  praeteritum: prat,
  perfekt: perf,
  konjunktiv_ii: k2,
  imperativ: imp,
});

const sense = (sortOrder, meaningFr, meaningEn, exampleDe, exampleFr, exampleEn, noteFr, noteEn) => {
  const s = { id: `s${sortOrder}`, sortOrder, meaningFr, meaningEn, exampleDe, exampleFr, exampleEn };
  if (noteFr) s.noteFr = noteFr;
  if (noteEn) s.noteEn = noteEn;
  return s;
};

function baseWeek() {
  const nouns = [
    { id: 'n-bahnhof', lemma: 'Bahnhof', pos: 'noun', article: 'der', gender: 'm', plural: 'Bahnhöfe', cefrLevel: 'A2',
      senses: [sense(1, 'gare', 'station', 'Der Bahnhof liegt im Zentrum.', 'La gare est au centre.', 'The station is in the centre.')] },
    { id: 'n-wohnung', lemma: 'Wohnung', pos: 'noun', article: 'die', plural: 'Wohnungen', cefrLevel: 'A2',
      senses: [sense(1, 'appartement', 'flat', 'Die Wohnung hat drei Zimmer.', "L'appartement a trois pièces.", 'The flat has three rooms.'),
               sense(2, 'logement', 'home', 'Wir suchen eine neue Wohnung.', 'Nous cherchons un nouveau logement.', 'We are looking for a new home.')] },
    { id: 'n-fenster', lemma: 'Fenster', pos: 'noun', gender: 'neutr', plural: 'Fenster', cefrLevel: 'A1',
      senses: [sense(1, 'fenêtre', 'window', 'Das Fenster ist offen.', 'La fenêtre est ouverte.', 'The window is open.')] },
    { id: 'n-termin', lemma: 'Termin', pos: 'noun', article: 'der', plural: 'Termine', cefrLevel: 'B1',
      senses: [sense(1, 'rendez-vous', 'appointment', 'Ich habe morgen einen Termin beim Arzt.', "J'ai un rendez-vous chez le médecin demain.", 'I have a doctor\'s appointment tomorrow.', 'Souvent avec « beim ».', 'Often with "beim".'),
               sense(2, 'date limite', 'deadline', 'Der Termin für die Anmeldung ist Freitag.', "La date limite d'inscription est vendredi.", 'The deadline for registration is Friday.'),
               sense(3, 'échéance', 'due date', 'Der Termin rückt näher.', "L'échéance approche.", 'The due date is getting closer.'),
               sense(4, 'séance', 'session', 'Der nächste Termin ist am Montag.', 'La prochaine séance est lundi.', 'The next session is on Monday.'),
               sense(5, 'audience', 'hearing', 'Der Termin vor Gericht wurde verschoben.', "L'audience au tribunal a été reportée.", 'The court hearing was postponed.')] },
    { id: 'n-rechnung', lemma: 'Rechnung', pos: 'noun', article: 'die', plural: 'Rechnungen', cefrLevel: 'B1',
      senses: [sense(1, 'facture', 'bill', 'Die Rechnung kommt per Post.', 'La facture arrive par la poste.', 'The bill comes by post.')] },
    { id: 'n-gebuehr', lemma: 'Gebühr', pos: 'noun', article: 'die', plural: 'Gebühren', cefrLevel: 'B1',
      senses: [sense(1, 'frais', 'fee', 'Die Gebühr beträgt zehn Euro.', 'Les frais sont de dix euros.', 'The fee is ten euros.')] },
  ];
  const verbs = [
    { id: 'v-abholen', lemma: 'abholen', pos: 'verb', auxiliary: 'haben', separable: true, partizipIi: 'abgeholt', cefrLevel: 'A2',
      senses: [sense(1, 'aller chercher', 'pick up', 'Ich muss die Kinder abholen.', 'Je dois aller chercher les enfants.', 'I have to pick up the children.')],
      conjugation: verbConj('hol', 'hole ab', 'holst ab', 'holt ab', 'holen ab', 'holt ab', 'holen ab',
        { ich: 'holte ab', du: 'holtest ab', 'er/sie/es': 'holte ab', wir: 'holten ab' },
        { ich: 'habe abgeholt', du: 'hast abgeholt', 'er/sie/es': 'hat abgeholt' },
        { ich: 'würde abholen', du: 'würdest abholen' },
        { du: 'hol ab!', ihr: 'holt ab!', Sie: 'holen Sie ab!' }) },
    { id: 'v-ankommen', lemma: 'ankommen', pos: 'verb', auxiliary: 'sein', separable: true, partizipIi: 'angekommen', cefrLevel: 'A2',
      senses: [sense(1, 'arriver', 'arrive', 'Wann kommt der Zug an? Er wird bald ankommen.', 'Quand le train arrive-t-il ?', 'When does the train arrive?')],
      conjugation: verbConj('komm', 'komme an', 'kommst an', 'kommt an', 'kommen an', 'kommt an', 'kommen an',
        { ich: 'kam an', du: 'kamst an', 'er/sie/es': 'kam an' },
        { ich: 'bin angekommen', du: 'bist angekommen', 'er/sie/es': 'ist angekommen' },
        { ich: 'käme an' }, {}) },
    { id: 'v-bezahlen', lemma: 'bezahlen', pos: 'verb', auxiliary: 'haben', partizipIi: 'bezahlt', cefrLevel: 'A2',
      senses: [sense(1, 'payer', 'pay', 'Wir bezahlen mit Karte.', 'Nous payons par carte.', 'We pay by card.')],
      conjugation: verbConj('bezahl', 'bezahle', 'bezahlst', 'bezahlt', 'bezahlen', 'bezahlt', 'bezahlen', {}, {}, {}, {}) },
    { id: 'v-gehen', lemma: 'Gehen', pos: 'verb', auxiliary: 'sein', partizipIi: 'gegangen', cefrLevel: 'A1', article: 'der',
      senses: [sense(1, 'aller', 'go', 'Gehst du heute ins Kino?', 'Tu vas au cinéma aujourd\'hui ?', 'Are you going to the cinema today?')],
      conjugation: verbConj('geh', 'gehe', 'Gehst', 'geht', 'gehen', 'geht', 'gehen',
        { ich: 'ging', du: 'gingst', 'er/sie/es': 'ging', wir: 'gingen', ihr: 'gingt', 'sie / Sie': 'gingen' },
        { ich: 'bin gegangen', du: 'bist gegangen' }, { ich: 'ginge' }, { du: 'geh!', ihr: 'geht!' }) },
    { id: 'v-warten', lemma: 'warten', pos: 'verb', auxiliary: 'haben', partizipIi: 'gewartet', cefrLevel: 'A1',
      senses: [sense(1, 'attendre', 'wait', 'Wir warten auf den Bus.', 'Nous attendons le bus.', 'We are waiting for the bus.')] },
  ];
  const adjectives = [
    { id: 'a-puenktlich', lemma: 'Pünktlich', pos: 'adj', comparative: 'pünktlicher', superlative: 'am pünktlichsten', cefrLevel: 'A2',
      senses: [sense(1, 'ponctuel', 'punctual', 'Der Zug ist heute pünktlich.', "Le train est à l'heure aujourd'hui.", 'The train is on time today.')] },
    { id: 'a-guenstig', lemma: 'günstig', pos: 'adj', comparative: 'günstiger', superlative: 'am günstigsten', cefrLevel: 'B1',
      senses: [sense(1, 'bon marché', 'cheap', 'Die Wohnung ist sehr günstig.', "L'appartement est très bon marché.", 'The flat is very cheap.')] },
    { id: 'a-ruhig', lemma: 'ruhig', pos: 'adj', comparative: 'ruhiger', superlative: 'am ruhigsten',
      senses: [sense(1, 'calme', 'quiet', 'Hier ist es ruhig.', 'Ici, c\'est calme.', 'It is quiet here.')] },
  ];
  const adverbs = [
    { id: 'd-leider', lemma: 'leider', pos: 'adv',
      senses: [sense(1, 'malheureusement', 'unfortunately', 'Leider kann ich nicht kommen.', 'Malheureusement, je ne peux pas venir.', 'Unfortunately I cannot come.')] },
    { id: 'd-sofort', lemma: 'sofort', pos: 'adv',
      senses: [sense(1, 'tout de suite', 'at once', 'Bitte kommen Sie sofort.', 'Venez tout de suite, s\'il vous plaît.', 'Please come at once.')] },
  ];
  const prepositions = [
    { id: 'p-wegen', lemma: 'wegen', pos: 'prep', governsCase: 'gen',
      senses: [sense(1, 'à cause de', 'because of', 'Wegen des Regens bleiben wir zu Hause.', 'À cause de la pluie, nous restons à la maison.', 'Because of the rain we stay at home.')] },
    { id: 'p-mit', lemma: 'mit', pos: 'prep', governsCase: 'DAT',
      senses: [sense(1, 'avec', 'with', 'Ich fahre mit dem Bus.', 'Je prends le bus.', 'I go by bus.')] },
    { id: 'p-auf', lemma: 'auf', pos: 'prep', governsCase: 'wechsel',
      senses: [sense(1, 'sur', 'on', 'Das Buch liegt auf dem Tisch.', 'Le livre est sur la table.', 'The book is on the table.')] },
  ];
  return { modelltestNumber: 3, title: 'Wohnen und Verkehr', period: null, nouns, verbs, adjectives, adverbs, prepositions };
}

// A week of n generated words for the benchmarks.
function sizedWeek(n) {
  const lists = { nouns: [], verbs: [], adjectives: [], adverbs: [], prepositions: [] };
  const arts = ['der', 'die', 'das'];
  for (let i = 0; i < n; i += 1) {
    const k = i % 5;
    const lemma = `Wort${i}stamm`;
    const e = { id: `g-${i}`, lemma, senses: [sense(1, `sens ${i}`, `meaning ${i}`, `Hier steht ${lemma} im Satz ${i}.`, `fr ${i}`, `en ${i}`)] };
    if (k === 0) Object.assign(e, { pos: 'noun', article: arts[i % 3], plural: `${lemma}e` }), lists.nouns.push(e);
    if (k === 1) Object.assign(e, { pos: 'verb', auxiliary: i % 2 ? 'haben' : 'sein', partizipIi: `ge${lemma}t` }), lists.verbs.push(e);
    if (k === 2) Object.assign(e, { pos: 'adj', comparative: `${lemma}er` }), lists.adjectives.push(e);
    if (k === 3) Object.assign(e, { pos: 'adv' }), lists.adverbs.push(e);
    if (k === 4) Object.assign(e, { pos: 'prep', governsCase: ['akk', 'dat', 'gen', 'wechsel'][i % 4] }), lists.prepositions.push(e);
  }
  return { modelltestNumber: 9, title: 'generated', ...lists };
}

// The answer for a language: localised senses for "en" ("meaning" present), plain ones otherwise.
function localise(entry, lang, status) {
  const e = JSON.parse(JSON.stringify(entry));
  if (status) e.progressStatus = status;
  if (lang === 'en' && Array.isArray(e.senses)) {
    e.senses = e.senses.map((s) => ({ ...s, meaning: s.meaningEn, exampleGloss: s.exampleEn, note: s.noteEn || null }));
  }
  return e;
}

module.exports = function registerVocab({ app, accounts, sendError, onReset }) {
  let week = baseWeek();
  let override = null;
  let uploads = [];
  let statuses = new Map(); // userId -> Map(entryId -> status)

  onReset(() => {
    week = baseWeek();
    override = null;
    uploads = [];
    statuses = new Map();
  });

  const statusOf = (req, id) => {
    const m = statuses.get(req.user.id);
    return m ? m.get(id) : undefined;
  };
  const allEntries = () => ['nouns', 'verbs', 'adjectives', 'adverbs', 'prepositions'].flatMap((k) => week[k] || []);
  const langOf = (req) => (['de', 'en', 'fr'].includes(req.query.lang) ? req.query.lang : 'fr');

  app.get('/api/vocab/of-the-week', accounts.requireAuth(), (req, res) => {
    if (override !== null) return res.json(override);
    const lang = langOf(req);
    const out = { ...week };
    for (const k of ['nouns', 'verbs', 'adjectives', 'adverbs', 'prepositions']) {
      out[k] = (week[k] || []).map((e) => localise(e, lang, statusOf(req, e.id)));
    }
    return res.json(out);
  });

  app.get('/api/vocab/search', accounts.requireAuth(), (req, res) => {
    const q = String(req.query.q || '').trim().toLowerCase();
    const limit = Math.max(1, Math.min(50, Number(req.query.limit) || 20));
    if (!q) return res.json([]);
    const hits = allEntries().filter((e) => e.lemma.toLowerCase().includes(q)
      || (e.senses || []).some((s) => `${s.meaningFr} ${s.meaningEn}`.toLowerCase().includes(q)));
    return res.json(hits.slice(0, limit).map((e) => localise(e, langOf(req), statusOf(req, e.id))));
  });

  app.get('/api/vocab/entries/:id', accounts.requireAuth(), (req, res) => {
    const e = allEntries().find((x) => x.id === req.params.id);
    if (!e) return sendError(res, 404, 'VOCAB_ENTRY_NOT_FOUND', 'Not Found');
    return res.json(localise(e, langOf(req), statusOf(req, e.id)));
  });

  app.put('/api/vocab/entries/:id/progress', accounts.requireAuth(), (req, res) => {
    const status = req.body && req.body.status;
    if (status !== 'learning' && status !== 'known') return sendError(res, 400, ['status must be learning or known'], 'Bad Request');
    if (!allEntries().some((x) => x.id === req.params.id)) return sendError(res, 404, 'VOCAB_ENTRY_NOT_FOUND', 'Not Found');
    if (!statuses.has(req.user.id)) statuses.set(req.user.id, new Map());
    statuses.get(req.user.id).set(req.params.id, status);
    uploads.push({ userId: req.user.id, entryId: req.params.id, status });
    return res.json({ entryId: req.params.id, status });
  });

  app.get('/__dev/vocab/progress', (_req, res) => {
    const out = {};
    for (const [u, m] of statuses) out[u] = Object.fromEntries(m);
    res.json({ uploads, statuses: out });
  });
  app.delete('/__dev/vocab/progress', (_req, res) => {
    uploads = [];
    statuses = new Map();
    res.json({ ok: true });
  });
  app.post('/__dev/vocab/week', (req, res) => {
    override = req.body;
    res.json({ ok: true });
  });
  app.post('/__dev/vocab/size', (req, res) => {
    const n = Math.max(0, Math.min(5000, Number(req.body && req.body.words) || 0));
    week = sizedWeek(n);
    override = null;
    res.json({ ok: true, words: n });
  });
};
