// Stand-ins for the outside live-chat service under /ext: the web host's chat configuration, a small chat page that
// greets the visitor it is given, and the echo its messages go to. The page reflects the visitor's name and e-mail
// only HTML-escaped, under a content security policy that allows nothing but its own script.
#include "devserver/devserver.h"
#include "devserver/operationkit.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

// Takes 1 to 64 ASCII letters, digits, underscores or hyphens, so "demo" and "default" from the
// configuration route pass, while an empty id or one with a slash or a dot does not.
bool isChatId(const QString &id)
{
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{1,64}$"_s);
    return pattern.match(id).hasMatch();
}

// The relative address climbs from /ext/livechat/chat/demo/default to /ext/livechat/messages, so
// it depends on the page's route keeping its depth. The reply is added through textContent, which
// shows any markup in the echoed message as plain text. Keep this text ASCII: the page decodes it
// as Latin-1 and sends it as UTF-8, and other characters would no longer match the hash.
const char ChatScript[] = R"js(
document.getElementById('send').addEventListener('click', function () {
  var box = document.getElementById('text');
  var text = box.value;
  if (!text) return;
  fetch('../../messages', {method: 'POST', headers: {'Content-Type': 'application/json'},
                               body: JSON.stringify({message: text})})
    .then(function (r) { return r.json(); })
    .then(function (reply) {
      var item = document.createElement('p');
      item.textContent = reply.reply;
      document.getElementById('log').appendChild(item);
      box.value = '';
    });
});
)js";

// Hashes the very bytes that chatPage puts between the script tags; a space added there around the
// placeholder would make the browser refuse the script.
QByteArray scriptHash()
{
    return QCryptographicHash::hash(QByteArray(ChatScript), QCryptographicHash::Sha256).toBase64();
}

Response chatPage(const Request &request)
{
    const QString property = request.param(u"propertyId"_s);
    const QString widget = request.param(u"widgetId"_s);
    // The ids only decide whether there is a page; neither is written into it.
    if (!isChatId(property) || !isChatId(widget))
        throw ops::Refusal(Status::NotFound, u"No such chat"_s);
    const QString name = request.queryValue(u"name"_s);
    const QString email = request.queryValue(u"email"_s);
    // The name is escaped here because the greeting goes into the page as it is.
    const QString greeting = name.isEmpty() ? u"Hello! How can we help?"_s : u"Hello %1! How can we help?"_s.arg(name.toHtmlEscaped());
    // One arg call with three values fills the placeholders in a single pass. With chained calls a
    // visitor named "%3" would have the script pasted into the greeting.
    const QString html = uR"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Tolvane Support</title>
<style>body{font-family:sans-serif;background:#1e1e1e;color:#fff;margin:16px}
#log p{background:#2c2c2c;border-radius:8px;padding:8px}
.chat-poweredby{font-size:11px;color:#888}</style></head>
<body><h2 id="greeting">%1</h2><p id="visitor">%2</p><div id="log"></div>
<input id="text" placeholder="Type a message"><button id="send">Send</button>
<div class="chat-poweredby">Powered by the chat service</div>
<script>%3</script></body></html>)"_s
                             .arg(greeting, email.toHtmlEscaped(), QString::fromLatin1(ChatScript));
    Response response = Response::bytes(html.toUtf8(), "text/html; charset=utf-8");
    // With default-src 'none', each thing the page needs is opened by itself: the inline style
    // block, the fetch to this server and the one hashed script.
    response.setHeader("Content-Security-Policy",
                       "default-src 'none'; style-src 'unsafe-inline'; connect-src 'self'; script-src 'sha256-"
                           + scriptHash() + "'");
    response.setHeader("X-Content-Type-Options", "nosniff");
    return response;
}

} // namespace

void livechat(DevServer &server)
{
    ops::addRoute(server, u"GET"_s, u"/ext/api/config/tawkto"_s, [](const Request &) {
        return Response::json({{"propertyId", "demo"}, {"widgetId", "default"}});
    });
    ops::addRoute(server, u"GET"_s, u"/ext/livechat/chat/<propertyId>/<widgetId>"_s, chatPage);
    ops::addRoute(server, u"POST"_s, u"/ext/livechat/messages"_s, [](const Request &request) {
        // The order matters: the key must be known to exist before it is read, and to be a string
        // before get, which throws on another type. An empty message is accepted here; only the
        // page's script holds it back.
        if (!request.hasJson() || !request.json.is_object() || !request.json.contains("message")
            || !request.json["message"].is_string() || request.json["message"].get<std::string>().size() > 2000)
            throw ops::Refusal(Status::BadRequest, u"Send {\"message\": text} of at most 2000 characters"_s);
        return Response::json({{"reply", "Thanks, a support agent will answer shortly. You wrote: "
                                             + request.json["message"].get<std::string>()}});
    });
}

} // namespace tolvane::devserver::modules
