/*
 * Gives the provider its default, an empty std::function: test the factory before calling it,
 * since calling it empty throws.
 */
#include "app/foundation/providers/speech_to_text.h"

namespace sorvani::app {

const container::Provider<SpeechToTextServiceFactory> speechToTextServiceFactoryProvider(
    [](container::Ref&) { return SpeechToTextServiceFactory{}; },
    container::Options{"speechToTextServiceFactoryProvider"});

}  // namespace sorvani::app
