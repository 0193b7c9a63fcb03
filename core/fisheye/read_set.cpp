#include "core/fisheye/read_set.h"

#include <exception>
#include <new>
#include <thread>

#include "core/formats/picture_file.h"

namespace rr {

bool ReadPictureSet(const std::array<std::string, 3>& names, std::array<DecodedPicture, 3>& pictures, std::string& file,
                    std::string& reason) {
    std::array<PictureFile, 3> files;
    try {
        int64_t pixels = 0;
        for (size_t k = 0; k < 3; ++k) {
            if (!OpenPictureFile(names[k], files[k], reason)) {
                file = files[k].real;
                return false;
            }
            pixels += int64_t(files[k].width) * files[k].height;
        }
        if (pixels > kMaxSetPixels) {
            file = files[0].real;
            reason = std::string(kSetTooLargeForMemory) + " (" + std::to_string(pixels / 1000000) +
                     " million pixels in its pictures, at most " + std::to_string(kMaxSetPixels / 1000000) + ")";
            return false;
        }
    } catch (const std::bad_alloc&) {  // the file bytes themselves found no memory
        file = names[0];
        reason = kSetTooLargeForMemory;
        return false;
    }

    // Each decode keeps its own outcome; a failure inside a thread never leaves it.
    std::array<std::string, 3> why;
    std::array<bool, 3> ok{};
    auto decode = [&](size_t k) {
        try {
            ok[k] = DecodePictureFile(files[k], pictures[k], why[k]);
        } catch (const std::bad_alloc&) {
            ok[k] = false;
            why[k] = kSetTooLargeForMemory;
        } catch (const std::exception& e) {
            ok[k] = false;
            why[k] = std::string("cannot be decoded (") + e.what() + ")";
        }
    };
    std::array<std::thread, 3> threads;
    for (size_t k = 1; k < 3; ++k) {
        try {
            threads[k] = std::thread(decode, k);
        } catch (...) {  // no thread to be had: this picture is decoded below, on this thread
        }
    }
    decode(0);
    for (size_t k = 1; k < 3; ++k) {
        if (threads[k].joinable())
            threads[k].join();
        else
            decode(k);
    }
    for (size_t k = 0; k < 3; ++k) {
        if (!ok[k]) {
            // A shortage of memory is the set's, not the picture's: the set is named by picture 1.
            file = why[k] == kSetTooLargeForMemory ? files[0].real : files[k].real;
            reason = why[k];
            return false;
        }
    }
    file = files[0].real;
    return true;
}

}  // namespace rr
