// An MP4 file of H.264 pictures (yuv420p, a fixed frame rate) and the music
// as AAC, through FFmpeg's libraries. The whole music is handed over first;
// the muxer holds its packets (1.4 MB a minute) and interleaves them with the
// pictures as these come.
#pragma once

#include <cstdint>
#include <string>

struct VideoFile;

// Null with a one-line message, e.g. when no H.264 encoder is available or
// the path cannot be written; nothing is left on disk then. Even sizes only.
VideoFile* OpenVideoFile(const std::string& path, int width, int height, int fps, std::string* error);
// Interleaved stereo 16-bit frames at 44100 Hz, from the span's start.
bool AddVideoMusic(VideoFile* video, const std::int16_t* pcm, int frames, std::string* error);
// After the last AddVideoMusic, before the first picture.
bool EndVideoMusic(VideoFile* video, std::string* error);
// One picture: RGBA rows of the file's width, bottom row first as GL reads them.
bool AddVideoPicture(VideoFile* video, const std::uint8_t* rgba, std::string* error);
// Flushes the encoders and moves the file into place; frees the record
// either way.
bool FinishVideoFile(VideoFile* video, std::string* error);
// Frees the record and removes the unfinished file.
void AbandonVideoFile(VideoFile* video);
