// The picture the intro shows until its scenes exist.
#pragma once

void ClearPlaceholderPicture();
