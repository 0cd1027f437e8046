/*
 * Finds the code that identifies a back-end error, whichever field carries it. businessCode makes
 * a strict pass for code-shaped words and then a loose one for any non-empty text, so its result
 * may be a sentence and callers compare it with the codes they know.
 */
#include "app/network/nest_api_error.h"

namespace sorvani::app {

// At least two characters are needed: "A1" passes, "A" and "Bad Request" do not.
bool NestApiError::isBusinessCode(const std::string& s) {
  if (s.size() < 2 || !(s[0] >= 'A' && s[0] <= 'Z')) return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

std::optional<std::string> NestApiError::businessCode(const nlohmann::json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto m = body.find("message");
  const auto e = body.find("error");
  const bool mText = m != body.end() && m->is_string();
  const bool eText = e != body.end() && e->is_string();
  // A code in `error` beats a sentence in `message`: {message: "No plays today", error:
  // "NO_PLAYS_LEFT"} gives NO_PLAYS_LEFT.
  if (mText && isBusinessCode(m->get<std::string>())) return m->get<std::string>();
  if (m != body.end() && m->is_array() && !m->empty() && (*m)[0].is_string() &&
      isBusinessCode((*m)[0].get<std::string>()))
    return (*m)[0].get<std::string>();
  if (eText && isBusinessCode(e->get<std::string>())) return e->get<std::string>();
  if (mText && !m->get<std::string>().empty()) return m->get<std::string>();
  if (eText && !e->get<std::string>().empty()) return e->get<std::string>();
  return std::nullopt;
}

bool NestApiError::isSessionRevoked(const http::HttpError& error) {
  return error.response && error.response->status == 401 &&
         businessCode(error.response->data) == std::optional<std::string>("SESSION_REVOKED");
}

}  // namespace sorvani::app
