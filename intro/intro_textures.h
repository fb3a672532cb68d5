// The intro's textures, built in their fixed order: the order of the random
// draws decides the pictures.
#pragma once

#include "intro_resources.h"

// Fills the slots of `resources` from the texture store. Without GL only the
// texels are made (for exporting them); the draws are the same.
void BuildIntroTextures(IntroResources* resources, bool withGl);
