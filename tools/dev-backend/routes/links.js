'use strict';
// The web addresses that the verification and reset e-mails carry. Opened in a browser they
// answer with a small page that offers to open the desktop app on the same link through the
// "zarn:" scheme (the app's desktop entry registers it).
//
//   GET /verify-email?token=t     -> page with a button to zarn://verify-email?token=t
//   GET /reset-password[?token=t] -> page with a button to zarn://reset-password

const escapeHtml = (s) =>
  String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);

function page(title, text, appLink) {
  const href = escapeHtml(appLink);
  return `<!doctype html>
<html lang="de"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
<style>body{font-family:sans-serif;max-width:32rem;margin:4rem auto;padding:0 1rem;color:#1c1b1f;background:#fff}
a.open{display:inline-block;padding:.8rem 1.4rem;border-radius:.6rem;background:#3b3bd1;color:#fff;text-decoration:none;font-weight:600}
code{word-break:break-all}</style></head>
<body><h1>${escapeHtml(title)}</h1><p>${escapeHtml(text)}</p>
<p><a class="open" id="open-app" href="${href}">In der Sorvani-App öffnen</a></p>
<p><small>Oder starten Sie die App mit diesem Link: <code>${href}</code></small></p>
</body></html>
`;
}

module.exports = function registerLinks({ app }) {
  app.get('/verify-email', (req, res) => {
    const token = typeof req.query.token === 'string' ? req.query.token : '';
    const link = token ? `zarn://verify-email?token=${encodeURIComponent(token)}` : 'zarn://verify-email';
    res.type('html').send(page('E-Mail-Adresse bestätigen', 'Öffnen Sie den Link in der Sorvani-App auf diesem Gerät, um Ihre Registrierung abzuschließen.', link));
  });

  app.get('/reset-password', (_req, res) => {
    res.type('html').send(page('Passwort zurücksetzen', 'Öffnen Sie die Sorvani-App auf diesem Gerät und geben Sie dort den Code aus der E-Mail ein.', 'zarn://reset-password'));
  });
};
