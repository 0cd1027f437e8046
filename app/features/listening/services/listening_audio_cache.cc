/*
 * Downloads granted recordings into one directory and hands them out as local files. Preferences
 * hold the granted address per audio id, the day of the last clearing, and metadata that ties one
 * revision to a map from address to file name. storeGrantedPlay() saves the address, clears the
 * directory on a new day or revision, then returns the file on disk or downloads it.
 * readStoredGrantedPlay() runs the same path from a saved address. Directory and metadata must
 * change together, as a hit needs both.
 */
#include "app/features/listening/services/listening_audio_cache.h"

#include "app/models/trimmed_text.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "app/network/resolve_exam_audio_play_url.h"
#include "app/storage/app_support_directory.h"
#include "app/storage/process_stores.h"
#include "app/features/listening/data/listening_audio_cache_wipe.h"
#include "app/storage/store_support.h"
#include "app/features/listening/data/listening_exercise_payload.h"
#include "sorvani/json/bounded.h"

namespace sorvani::app {

namespace {

using Json = nlohmann::json;

// An absent key and an empty text both give nullopt; callers still check that the result is an
// object.
std::optional<Json> parseStored(prefs::PreferenceStore& store, const char* key) {
  auto text = store.getString(key);
  if (!text || text->empty()) return std::nullopt;
  return jsonread::tryParse(*text);
}

}  // namespace

std::string listeningCacheFileSuffixForUrl(const std::string& address) {
  static const std::set<std::string> known = {".mp3", ".mpeg", ".mpg", ".mpga", ".m4a", ".aac",
                                              ".mp4", ".wav",  ".caf", ".ogg",  ".webm"};
  // G_URI_FLAGS_ENCODED leaves percent escapes alone, so a "%2F" inside a name is not taken for a
  // slash below. An address without a scheme fails to parse and takes the other branch.
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  std::string path;
  if (uri) {
    path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
    g_uri_unref(uri);
  } else {
    // A relative reference: the path ends before the query or fragment.
    path = address.substr(0, address.find_first_of("?#"));
  }
  auto slash = path.find_last_of('/');
  std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
  if (segment.empty()) return ".mp3";
  auto dot = segment.find_last_of('.');
  // A name with no dot, only a leading dot, or a trailing dot has no usable suffix. By contrast
  // "audio/Clip.M4A?x=1" is cut to "Clip.M4A" and gives ".m4a".
  if (dot == std::string::npos || dot == 0 || dot + 1 >= segment.size()) return ".mp3";
  std::string suffix = segment.substr(dot);
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return g_ascii_tolower(c); });
  return known.count(suffix) ? suffix : ".mp3";
}

// Works from the suffix the cached file would get, so an address without a known suffix is hinted
// as "audio/mpeg".
std::string listeningMimeTypeHintForUrl(const std::string& address) {
  auto s = listeningCacheFileSuffixForUrl(address);
  if (s == ".m4a") return "audio/mp4";
  if (s == ".aac") return "audio/aac";
  if (s == ".wav") return "audio/wav";
  return "audio/mpeg";
}

// 64-bit FNV-1a over the bytes, wrapping on overflow. The result depends on the text alone, so
// file names stay the same from run to run, which std::hash does not promise. The unsigned char
// keeps bytes above 127 from being sign-extended.
std::uint64_t listeningStableHash(const std::string& text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

std::string listeningLocalDayKey() {
  GDateTime* now = g_date_time_new_now_local();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", g_date_time_get_year(now), g_date_time_get_month(now),
                g_date_time_get_day_of_month(now));
  g_date_time_unref(now);
  return buf;
}

// An empty directory, a missing dayKey and a null store each fall back to the app's default. A
// null client is accepted too: files already on disk can still be returned, and storeGrantedPlay()
// throws only when it must download.
ListeningAudioCache::ListeningAudioCache(prefs::PreferenceStore* store, std::shared_ptr<http::HttpClient> client,
                                         Options options)
    : store_(store), client_(std::move(client)), options_(std::move(options)) {
  if (options_.directory.empty()) {
    options_.directory = applicationSupportDirectory() / ListeningAudioCacheKeys::kDirectoryName;
  }
  if (!options_.dayKey) options_.dayKey = listeningLocalDayKey;
  if (!store_) store_ = &appPreferences();
}

std::optional<ListeningAudioCache::Meta> ListeningAudioCache::readMeta() {
  auto v = parseStored(*store_, ListeningAudioCacheKeys::kMeta);
  if (!v || !v->is_object()) return std::nullopt;
  Meta m;
  // A missing or null field keeps its default, while a field of another type rejects the whole
  // record. The caller then starts afresh, as if nothing had been stored.
  auto textOf = [&](const char* key, std::string& out) {
    auto it = v->find(key);
    if (it == v->end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  if (!textOf("revision", m.revision) || !textOf("issued_at", m.issuedAt)) return std::nullopt;
  if (auto it = v->find("urls"); it != v->end() && it->is_object()) {
    for (const auto& [k, name] : it->items()) {
      if (name.is_string()) m.urls[k] = name.get<std::string>();
    }
  }
  return m;
}

// Replaces the whole entry, so a caller that wants to keep the known addresses must read them
// first and pass them back.
void ListeningAudioCache::writeMeta(const Meta& meta) {
  nlohmann::ordered_json j;
  j["revision"] = meta.revision;
  j["issued_at"] = meta.issuedAt;
  j["urls"] = nlohmann::ordered_json::object();
  for (const auto& [u, n] : meta.urls) j["urls"][u] = n;
  store_->setString(ListeningAudioCacheKeys::kMeta, j.dump());
}

std::map<std::string, std::string> ListeningAudioCache::readGranted() {
  std::map<std::string, std::string> out;
  auto v = parseStored(*store_, ListeningAudioCacheKeys::kGrantedUrls);
  if (!v || !v->is_object()) return out;
  for (const auto& [k, u] : v->items()) {
    if (!k.empty() && u.is_string() && !u.get<std::string>().empty()) out[k] = u.get<std::string>();
  }
  return out;
}

// File errors go into ec and are not thrown. The metadata is not touched here, so callers reset it
// themselves.
void ListeningAudioCache::emptyDirectory() {
  std::error_code ec;
  std::filesystem::remove_all(options_.directory, ec);
  std::filesystem::create_directories(options_.directory, ec);
}

// The arguments are taken by value because the coroutine still uses them after it has waited for
// the download. Ids and addresses are trimmed first, so " a1 " and "a1" share one entry.
async::Task<ListeningPlayableSource> ListeningAudioCache::storeGrantedPlay(std::string audioId,
                                                                           std::string contentRevision,
                                                                           std::string address) {
  audioId = trimmed(audioId);
  address = trimmed(address);
  std::string revision = trimmed(contentRevision);
  if (revision.empty()) revision = "granted";
  if (audioId.empty() || address.empty()) {
    throw std::logic_error("ListeningAudioCache: missing audioId or granted URL");
  }
  // Checked before anything is saved, so a refused address never replaces the stored one. A saved
  // address passes through here again when it is replayed.
  if (!isPlayableGrantAddress(address, options_.apiBase)) {
    throw ListeningAudioAddressRefused("ListeningAudioCache: refused to fetch " + address);
  }

  // Saved before the download, so that after a failed one readStoredGrantedPlay() can try the
  // address again. A new address for the same id replaces the old one.
  auto granted = readGranted();
  granted[audioId] = address;
  nlohmann::ordered_json g = nlohmann::ordered_json::object();
  for (const auto& [k, u] : granted) g[k] = u;
  store_->setString(ListeningAudioCacheKeys::kGrantedUrls, g.dump());

  const std::string mime = listeningMimeTypeHintForUrl(address);

  // A new local day starts an empty directory; the granted addresses stay.
  const std::string today = options_.dayKey();
  // On the very first run no day is stored, which also counts as a difference and clears the
  // directory.
  if (store_->getString(ListeningAudioCacheKeys::kCalendarDay) != std::optional<std::string>(today)) {
    emptyDirectory();
    store_->remove(ListeningAudioCacheKeys::kMeta);
    store_->setString(ListeningAudioCacheKeys::kCalendarDay, today);
  }
  auto meta = readMeta();
  // The cache holds one revision at a time: going from "r1" to "r2" deletes the files of "r1" and
  // starts with an empty address map.
  if (!meta || meta->revision != revision) {
    emptyDirectory();
    writeMeta(Meta{revision, listeningIsoUtc(ListeningClock::now()), {}});
  }

  // Read back from the store, so a write that did not take hold stops here and not after a
  // download.
  meta = readMeta();
  if (!meta) throw std::logic_error("ListeningAudioCache: missing metadata after revision init");
  if (auto it = meta->urls.find(address); it != meta->urls.end()) {
    auto path = options_.directory / it->second;
    std::error_code ec;
    // A stored name with a slash is passed over, which keeps the lookup inside the directory. If
    // the file has gone, the code falls through and downloads it again under the same address.
    if (it->second.find('/') == std::string::npos && std::filesystem::is_regular_file(path, ec)) {
      co_return ListeningPlayableSource{ListeningPlayableKind::file, path.string(), mime};
    }
  }

  // Sixteen hex digits and the terminating zero. The newline keeps the two parts apart: without
  // it, "r1" with "2x" and "r12" with "x" would hash the same text.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(listeningStableHash(revision + '\n' + address)));
  const std::string name = std::string(hex) + listeningCacheFileSuffixForUrl(address);
  const auto path = options_.directory / name;
  std::error_code ec;
  std::filesystem::create_directories(options_.directory, ec);

  if (!client_) throw std::logic_error("ListeningAudioCache: no HTTP client for the download");
  // Must be read before the wait; read afterwards, it would match the current epoch even if the
  // session had changed in between.
  const auto epoch = currentSessionEpoch();
  http::Options o;
  o.cancelToken = downloads_;
  co_await client_->download(address, path, o);
  if (epoch != currentSessionEpoch()) {
    // The session ended while this downloaded: leave nothing behind for the next learner.
    std::filesystem::remove(path, ec);
    throw SessionEndedError();
  }
  // Another download may have finished during the wait. If A and B run together under one revision
  // and B writes first, A picks up B's entry here and adds its own; writing the older copy would
  // lose B's.
  auto latest = readMeta();
  Meta next{revision, meta->issuedAt, latest && latest->revision == revision ? latest->urls : meta->urls};
  next.urls[address] = name;
  writeMeta(next);
  co_return ListeningPlayableSource{ListeningPlayableKind::file, path.string(), mime};
}

async::Task<std::optional<ListeningPlayableSource>> ListeningAudioCache::readStoredGrantedPlay(
    std::string audioId, std::string contentRevision) {
  audioId = trimmed(audioId);
  if (audioId.empty()) co_return std::nullopt;
  auto granted = readGranted();
  auto it = granted.find(audioId);
  if (it == granted.end() || it->second.empty()) co_return std::nullopt;
  std::string address = it->second;
  try {
    // Awaited inside the try, so a failure during the download is caught as well. Any failure, a
    // refused address or an ended session included, reaches the caller as nullopt.
    co_return co_await storeGrantedPlay(audioId, contentRevision, address);
  } catch (...) {
    co_return std::nullopt;
  }
}

void ListeningAudioCache::dropFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p(path);
  // Only a file directly in the cache directory is removed; any other path is ignored. The granted
  // address stays, so the recording can be downloaded again.
  if (p.parent_path() != options_.directory) return;
  std::filesystem::remove(p, ec);
  if (auto meta = readMeta()) {
    for (auto it = meta->urls.begin(); it != meta->urls.end();) {
      // erase() returns the next valid iterator, so the loop advances by hand.
      it = it->second == p.filename().string() ? meta->urls.erase(it) : std::next(it);
    }
    writeMeta(*meta);
  }
}

void ListeningAudioCache::cancelDownloads() {
  downloads_.cancel();
  // Running downloads carry the old token. Without a fresh one, later downloads would start with a
  // token that is already cancelled.
  downloads_ = http::CancelToken();
}

async::Task<void> ListeningAudioCache::clearSessionData(prefs::PreferenceStore* store) {
  co_await clearListeningAudioCacheSessionData(store);
}

}  // namespace sorvani::app
