#include "process_start.h"

#include <cstdlib>

#include "noise.h"
#include "texture_store.h"

namespace {

bool prepared = false;

void ReleaseStoreAtExit() { ReleaseTextures(&textureStore); }

}  // namespace

void PrepareIntroProcess() {
    if (prepared) return;
    prepared = true;
    std::atexit(ReleaseStoreAtExit);
    // Nothing may draw from the generator before this: every texture continues its sequence.
    BuildNoiseTables();
}
