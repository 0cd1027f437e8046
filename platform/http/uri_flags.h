#pragma once

#include <glib.h>

namespace sorvani::http {

// How the client parses and prints every address: already-encoded parts stay as they are.
inline constexpr GUriFlags kHttpUriFlags =
    static_cast<GUriFlags>(G_URI_FLAGS_HAS_PASSWORD | G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY |
                           G_URI_FLAGS_ENCODED_FRAGMENT | G_URI_FLAGS_SCHEME_NORMALIZE);

}  // namespace sorvani::http
