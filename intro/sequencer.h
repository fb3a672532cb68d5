// One frame of the intro at scene-local time L (seconds since the current
// scene's nominal start).
#pragma once

void SceneFrame(float sceneTime);
