/*
 * Encodes RGBA frames as H.264 and 16-bit stereo PCM as AAC into an MP4, written through a custom
 * AVIO whose callbacks feed an OutputFile. OpenVideoFile opens the output, the container and both
 * encoders, then writes the header. AddVideoMusic packs samples into encoder-sized frames, and
 * AddVideoPicture ends the music before its first picture, so all the music has to be given first.
 * FinishVideoFile flushes both encoders, writes the trailer and completes the output, while
 * AbandonVideoFile discards the output. Either call frees the VideoFile, and a failing Finish has
 * already abandoned it.
 */
#include "tools/capture/capture_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

#include "tools/output/output_file.h"

namespace {

constexpr int kMusicRate = 44100;  // frames per second
constexpr int kMusicChannels = 2;
constexpr std::int64_t kMusicBitRate = 192000;  // bits per second
constexpr int kKeyFrameSeconds = 2;
// A fixed count, not one per core: x264's output depends on its thread count.
constexpr int kEncoderThreads = 2;
constexpr int kIoBufferBytes = 1 << 16;
// A 16-bit sample becomes a float in [-1, 1): -32768 gives -1.0 and 32767 gives about 0.99997.
constexpr float kSampleScale = 1.0f / 32768.0f;
// Speed over size; a constant quality rather than a bit rate.
constexpr const char* kX264Preset = "veryfast";
constexpr const char* kX264Quality = "20";  // CRF
// x264's AVX-512 macroblock-tree code gives different bits from run to run on
// the same pictures; without the tree two captures encode alike.
constexpr const char* kX264Settings = "mbtree=0";
// A fragment starts at each key frame and the moov at the front is left empty, so the MP4 never
// needs a seek back.
constexpr const char* kStreamingFlags = "frag_keyframe+empty_moov+default_base_moof";

}  // namespace

struct VideoFile {
    OutputFile output;
    std::uint64_t outputSize;      // bytes written so far
    // After a seek back this sits below `outputSize`, and the bytes in between are written over.
    std::uint64_t outputPosition;  // where the muxer writes next
    std::string outputError;
    AVFormatContext* format;
    AVIOContext* io;
    AVCodecContext* pictureCodec;
    AVCodecContext* musicCodec;
    AVStream* pictureStream;
    AVStream* musicStream;
    SwsContext* scaler;
    AVFrame* picture;  // yuv420p
    AVFrame* music;    // one encoder frame of planar float samples
    AVPacket* packet;
    int musicFill;        // samples in `music`
    // Counted in samples per channel, so it serves directly as the next music frame's pts.
    std::int64_t musicPts;  // samples handed to the encoder
    std::int64_t picturePts;
    // Set once the music encoder has been flushed; later calls to EndVideoMusic do nothing.
    bool musicEnded;
    int width;
    int height;
};

namespace {

std::string AvError(const std::string& what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return what + ": " + text;
}

// The output's own reason when it refused bytes, else FFmpeg's.
std::string WriteFailure(const VideoFile* video, int code) {
    // WriteBytes leaves the output's reason here. FFmpeg itself only sees EIO, so this message is
    // the more precise one.
    if (!video->outputError.empty()) return video->outputError;
    return AvError("cannot write " + video->output.path, code);
}

// The muxer goes back to fill in sizes; those bytes are written over.
int WriteBytes(void* opaque, std::uint8_t* bytes, int count) {
    auto* video = static_cast<VideoFile*>(opaque);
    // Bytes up to `outputSize` are rewritten in place, and the rest are appended. With a size of
    // 1000, a position of 900 and 200 bytes, 100 are rewritten at 900 and 100 are appended, which
    // leaves both the size and the position at 1100.
    const std::uint64_t overlap = std::min<std::uint64_t>(std::uint64_t(count), video->outputSize - video->outputPosition);
    if (overlap > 0 &&
        !RewriteOutput(&video->output, video->outputPosition, bytes, std::size_t(overlap), &video->outputError)) {
        return AVERROR(EIO);
    }
    if (std::uint64_t(count) > overlap &&
        !WriteOutput(&video->output, bytes + overlap, std::size_t(count - overlap), &video->outputError)) {
        return AVERROR(EIO);
    }
    video->outputPosition += std::uint64_t(count);
    video->outputSize = std::max(video->outputSize, video->outputPosition);
    return count;
}

std::int64_t SeekBytes(void* opaque, std::int64_t offset, int whence) {
    auto* video = static_cast<VideoFile*>(opaque);
    const auto size = std::int64_t(video->outputSize);
    std::int64_t position = offset;
    // AVSEEK_FORCE is masked off, and AVSEEK_SIZE asks for the total size, not a move.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: break;
        case SEEK_CUR: position += std::int64_t(video->outputPosition); break;
        case SEEK_END: position += size; break;
        default: return AVERROR(EINVAL);
    }
    // Only what was written can be written over: the file has no holes.
    if (position < 0 || position > size) return AVERROR(EINVAL);
    video->outputPosition = std::uint64_t(position);
    return position;
}

void FreeVideo(VideoFile* video) {
    // Each of these frees accepts a part that was never made, so FreeVideo also serves a
    // half-opened VideoFile.
    avcodec_free_context(&video->pictureCodec);
    avcodec_free_context(&video->musicCodec);
    av_frame_free(&video->picture);
    av_frame_free(&video->music);
    av_packet_free(&video->packet);
    sws_freeContext(video->scaler);
    // The AVIO buffer is the caller's to free. It goes through io->buffer because AVIO may have
    // replaced the buffer it was given.
    if (video->io) av_freep(&video->io->buffer);
    avio_context_free(&video->io);
    avformat_free_context(video->format);
    delete video;
}

const AVCodec* FindPictureEncoder() {
    // libx264 is preferred by name; otherwise any encoder for H.264 is used.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    return codec ? codec : avcodec_find_encoder(AV_CODEC_ID_H264);
}

bool Supports(const AVPixelFormat* formats, AVPixelFormat wanted) {
    // A null list means the codec declares no formats, and that is taken as accepting any.
    if (!formats) return true;
    for (; *formats != AV_PIX_FMT_NONE; ++formats) {
        if (*formats == wanted) return true;
    }
    return false;
}

bool SupportsSamples(const AVSampleFormat* formats, AVSampleFormat wanted) {
    if (!formats) return true;
    for (; *formats != AV_SAMPLE_FMT_NONE; ++formats) {
        if (*formats == wanted) return true;
    }
    return false;
}

AVStream* AddStream(VideoFile* video, AVCodecContext* codec, std::string* error) {
    AVStream* stream = avformat_new_stream(video->format, nullptr);
    if (!stream) {
        *error = "out of memory while opening the video";
        return nullptr;
    }
    const int result = avcodec_parameters_from_context(stream->codecpar, codec);
    if (result < 0) {
        *error = AvError("cannot set up the video's streams", result);
        return nullptr;
    }
    stream->time_base = codec->time_base;
    return stream;
}

bool OpenPictureEncoder(VideoFile* video, int fps, std::string* error) {
    const AVCodec* codec = FindPictureEncoder();
    if (!codec) {
        *error = "this FFmpeg has no H.264 encoder: install libavcodec59 with libx264 (scripts/install-deps.sh)";
        return false;
    }
    if (!Supports(codec->pix_fmts, AV_PIX_FMT_YUV420P)) {
        *error = std::string("the H.264 encoder ") + codec->name + " cannot take yuv420p pictures";
        return false;
    }
    AVCodecContext* c = video->pictureCodec = avcodec_alloc_context3(codec);
    if (!c) {
        *error = "out of memory while opening the video";
        return false;
    }
    c->width = video->width;
    c->height = video->height;
    // With a time base of 1/fps, picture pts simply counts frames.
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // At 30 fps a key frame comes every 60 frames.
    c->gop_size = kKeyFrameSeconds * fps;
    c->thread_count = kEncoderThreads;
    // What swscale produces from RGB by default.
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_range = AVCOL_RANGE_MPEG;
    // MP4 keeps codec headers in the stream description, so the encoder is asked to emit them
    // apart from the packets.
    if (video->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // These options are meaningful only to libx264, so other H.264 encoders get none.
    if (std::string(codec->name) == "libx264") {
        av_dict_set(&options, "preset", kX264Preset, 0);
        av_dict_set(&options, "crf", kX264Quality, 0);
        av_dict_set(&options, "x264-params", kX264Settings, 0);
    }
    const int result = avcodec_open2(c, codec, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, which is freed here
    // either way.
    av_dict_free(&options);
    if (result < 0) {
        *error = AvError(std::string("cannot open the H.264 encoder ") + codec->name, result);
        return false;
    }
    video->pictureStream = AddStream(video, c, error);
    if (!video->pictureStream) return false;
    video->pictureStream->avg_frame_rate = c->framerate;
    video->picture = av_frame_alloc();
    if (!video->picture) {
        *error = "out of memory while opening the video";
        return false;
    }
    video->picture->format = AV_PIX_FMT_YUV420P;
    video->picture->width = video->width;
    video->picture->height = video->height;
    if (av_frame_get_buffer(video->picture, 0) < 0) {
        *error = "out of memory while opening the video";
        return false;
    }
    // The size stays the same; only the pixel format changes, from RGBA to yuv420p.
    video->scaler = sws_getContext(video->width, video->height, AV_PIX_FMT_RGBA, video->width, video->height,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!video->scaler) {
        *error = "cannot convert RGBA pictures to yuv420p";
        return false;
    }
    return true;
}

bool OpenMusicEncoder(VideoFile* video, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        *error = "this FFmpeg has no AAC encoder";
        return false;
    }
    if (!SupportsSamples(codec->sample_fmts, AV_SAMPLE_FMT_FLTP)) {
        *error = std::string("the AAC encoder ") + codec->name + " cannot take planar float samples";
        return false;
    }
    AVCodecContext* c = video->musicCodec = avcodec_alloc_context3(codec);
    if (!c) {
        *error = "out of memory while opening the video";
        return false;
    }
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = kMusicRate;
    // The default layout for two channels is stereo.
    av_channel_layout_default(&c->ch_layout, kMusicChannels);
    c->bit_rate = kMusicBitRate;
    c->time_base = AVRational{1, kMusicRate};
    if (video->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int result = avcodec_open2(c, codec, nullptr);
    if (result < 0) {
        *error = AvError("cannot open the AAC encoder", result);
        return false;
    }
    video->musicStream = AddStream(video, c, error);
    if (!video->musicStream) return false;
    AVFrame* frame = video->music = av_frame_alloc();
    if (!frame) {
        *error = "out of memory while opening the video";
        return false;
    }
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    // The opened encoder fixes its frame size; 1024 samples are used when it does not give one.
    frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    if (av_channel_layout_copy(&frame->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0) {
        *error = "out of memory while opening the video";
        return false;
    }
    return true;
}

bool OpenContainer(VideoFile* video, std::string* error) {
    int result = avformat_alloc_output_context2(&video->format, nullptr, "mp4", nullptr);
    if (result < 0) {
        *error = AvError("this FFmpeg cannot write MP4", result);
        return false;
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
    if (buffer) {
        // The 1 marks the context as writable. Seeking is offered only when the output is not
        // direct, because a pipe cannot be rewound.
        video->io = avio_alloc_context(buffer, kIoBufferBytes, 1, video, nullptr, WriteBytes,
                                       video->output.direct ? nullptr : SeekBytes);
    }
    if (!video->io) {
        av_free(buffer);
        *error = "out of memory while opening the video";
        return false;
    }
    video->format->pb = video->io;
    // With custom I/O flagged, avformat leaves pb for FreeVideo to free.
    video->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Hold every music packet until the pictures of its time have come.
    video->format->max_interleave_delta = 0;
    video->packet = av_packet_alloc();
    if (!video->packet) {
        *error = "out of memory while opening the video";
        return false;
    }
    return true;
}

bool WriteHeader(VideoFile* video, std::string* error) {
    AVDictionary* options = nullptr;
    // A pipe cannot be rewound to put the index in front.
    if (video->output.direct) av_dict_set(&options, "movflags", kStreamingFlags, 0);
    const int result = avformat_write_header(video->format, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = WriteFailure(video, result);
        return false;
    }
    return true;
}

// Sends a frame (null: the end) and writes every packet the encoder gives back.
bool Encode(VideoFile* video, AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string* error) {
    int result = avcodec_send_frame(codec, frame);
    if (result < 0) {
        *error = AvError("cannot encode the video", result);
        return false;
    }
    for (;;) {
        result = avcodec_receive_packet(codec, video->packet);
        // EAGAIN means the encoder wants more input; EOF means it is fully drained after the null
        // frame.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) {
            *error = AvError("cannot encode the video", result);
            return false;
        }
        // The muxer may have changed the stream's time base when it wrote the header, so
        // timestamps are converted from the encoder's.
        av_packet_rescale_ts(video->packet, codec->time_base, stream->time_base);
        video->packet->stream_index = stream->index;
        // av_interleaved_write_frame takes the packet's data and resets it, so the same packet is
        // reused on the next turn.
        result = av_interleaved_write_frame(video->format, video->packet);
        if (result < 0) {
            *error = WriteFailure(video, result);
            return false;
        }
    }
}

bool SendMusicFrame(VideoFile* video, std::string* error) {
    // After two full frames of 1024 samples, the third frame gets pts 2048.
    video->music->pts = video->musicPts;
    video->musicPts += video->musicFill;
    video->musicFill = 0;
    return Encode(video, video->musicCodec, video->musicStream, video->music, error);
}

}  // namespace

VideoFile* OpenVideoFile(const std::string& path, int width, int height, int fps, std::string* error) {
    // Whatever goes wrong is told in one line of our own.
    av_log_set_level(AV_LOG_QUIET);
    // Value-initialized, so every pointer starts null and every count starts at zero for the
    // cleanup paths.
    auto* video = new VideoFile{};
    video->width = width;
    video->height = height;
    // The output never opened, so there is nothing to abandon and a plain delete is enough.
    if (!OpenOutputFile(path, &video->output, error)) {
        delete video;
        return nullptr;
    }
    if (!OpenContainer(video, error) || !OpenPictureEncoder(video, fps, error) || !OpenMusicEncoder(video, error) ||
        !WriteHeader(video, error)) {
        // This deletes the partial output and frees whatever parts were made.
        AbandonVideoFile(video);
        return nullptr;
    }
    return video;
}

bool AddVideoMusic(VideoFile* video, const std::int16_t* pcm, int frames, std::string* error) {
    AVFrame* music = video->music;
    const int capacity = music->nb_samples;
    for (int i = 0; i < frames; ++i) {
        // The frame is made writable only when a new frame begins, since the encoder may still
        // hold a reference to the last one.
        if (video->musicFill == 0 && av_frame_make_writable(music) < 0) {
            *error = "out of memory while encoding the music";
            return false;
        }
        for (int channel = 0; channel < kMusicChannels; ++channel) {
            // Planar: one plane per channel, filled from the interleaved left-right pairs of
            // `pcm`.
            auto* plane = reinterpret_cast<float*>(music->extended_data[channel]);
            plane[video->musicFill] = float(pcm[i * kMusicChannels + channel]) * kSampleScale;
        }
        // With a capacity of 1024, a call with 1500 frames sends one full frame and leaves 476
        // samples waiting in `music`.
        if (++video->musicFill == capacity && !SendMusicFrame(video, error)) return false;
    }
    return true;
}

bool EndVideoMusic(VideoFile* video, std::string* error) {
    if (video->musicEnded) return true;
    video->musicEnded = true;
    AVFrame* music = video->music;
    if (video->musicFill > 0) {
        // An encoder that accepts a short last frame gets its true length. Otherwise the rest of
        // the frame is padded with silence: with 300 samples left, 724 zeros follow.
        if (video->musicCodec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) {
            music->nb_samples = video->musicFill;
        } else {
            for (int channel = 0; channel < kMusicChannels; ++channel) {
                auto* plane = reinterpret_cast<float*>(music->extended_data[channel]);
                for (int i = video->musicFill; i < music->nb_samples; ++i) plane[i] = 0.0f;
            }
        }
        if (!SendMusicFrame(video, error)) return false;
    }
    // A null frame flushes the encoder, and its remaining packets are written.
    return Encode(video, video->musicCodec, video->musicStream, nullptr, error);
}

bool AddVideoPicture(VideoFile* video, const std::uint8_t* rgba, std::string* error) {
    // The music is flushed before the first picture, so it has to be complete by then; later calls
    // skip this step.
    if (!EndVideoMusic(video, error)) return false;
    if (av_frame_make_writable(video->picture) < 0) {
        *error = "out of memory while encoding the video";
        return false;
    }
    const int rowBytes = video->width * 4;
    // A negative stride turns GL's bottom-up rows the right way up.
    const std::uint8_t* source[1] = {rgba + std::size_t(video->height - 1) * rowBytes};
    const int strides[1] = {-rowBytes};
    sws_scale(video->scaler, source, strides, 0, video->height, video->picture->data, video->picture->linesize);
    // With a time base of 1/fps, the pts is simply the frame count.
    video->picture->pts = video->picturePts++;
    return Encode(video, video->pictureCodec, video->pictureStream, video->picture, error);
}

bool FinishVideoFile(VideoFile* video, std::string* error) {
    // The music is ended first if no picture did it, then the picture encoder is flushed.
    bool ok = EndVideoMusic(video, error) &&
              Encode(video, video->pictureCodec, video->pictureStream, nullptr, error);
    if (ok) {
        const int result = av_write_trailer(video->format);
        if (result < 0) *error = WriteFailure(video, result);
        ok = result >= 0;
    }
    if (ok) {
        // The flush pushes AVIO's buffered bytes through WriteBytes, and a refusal there shows up
        // in io->error.
        avio_flush(video->io);
        ok = video->io->error >= 0;
        if (!ok) *error = WriteFailure(video, video->io->error);
    }
    if (!ok) {
        AbandonVideoFile(video);
        return false;
    }
    // The output is completed before the freeing, and the VideoFile is freed whether or not that
    // succeeds.
    ok = FinishOutputFile(&video->output, error);
    FreeVideo(video);
    return ok;
}

void AbandonVideoFile(VideoFile* video) {
    // A null video is allowed, so a caller can abandon without checking first.
    if (!video) return;
    AbandonOutputFile(&video->output);
    FreeVideo(video);
}
