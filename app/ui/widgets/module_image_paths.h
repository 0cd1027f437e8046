#pragma once
// Which picture a module entry shows, and the title of a part entry.

#include <optional>
#include <string>
#include <string_view>

namespace sorvani::app {

// Joins a part label and a title without repeating the part.
std::string modulePartCardTitle(std::string_view partLabel, std::string_view title, std::string_view separator = " : ");

// The app's own model-test-1 part picture wins over the server's path.
std::optional<std::string> resolvePreferredModuleTeilImagePath(const std::optional<std::string>& moduleKey, int part,
                                                               std::string_view typeImagePath);
std::string resolveModuleImagePath(const std::optional<std::string>& imagePath,
                                   const std::optional<std::string>& moduleKey, std::optional<int> part);
std::optional<std::string> resolveModuleImageFallbackAsset(const std::optional<std::string>& moduleKey,
                                                           std::optional<int> part);
// True when the trimmed text begins with "http://" or "https://" (case-sensitive).
bool isNetworkPath(std::string_view source);
// What a module card shows: absent -> the module's default picture, empty -> none.
std::optional<std::string> moduleCardImagePath(const std::optional<std::string>& imagePath, std::string_view moduleKey);
// A card draws a picture only for web addresses and the app's own module pictures.
bool moduleCardCanDraw(const std::string& path);

}  // namespace sorvani::app
