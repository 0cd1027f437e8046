#pragma once
// What the exercise plays: a downloaded file of the audio cache, or a granted address
// streamed directly.

#include <string>

namespace sorvani::app {

enum class ListeningPlayableKind { file, url };

struct ListeningPlayableSource {
  ListeningPlayableKind kind = ListeningPlayableKind::file;
  std::string location;  // file path or address
  std::string mimeType;
  bool operator==(const ListeningPlayableSource&) const = default;
};

}  // namespace sorvani::app
