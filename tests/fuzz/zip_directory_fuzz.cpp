// Fuzz entry point for the ZIP central directory reader. The input is the
// whole archive, handed over as an anonymous in-memory file so that every
// read goes through the same descriptor calls as for a file on disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "fileops/owned_fd.h"
#include "fileops/zip_directory.h"

using namespace file_explorer::fileops;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OwnedFd fd(memfd_create("zip-fuzz", MFD_CLOEXEC));
    if (fd.get() < 0) __builtin_trap();
    for (std::size_t done = 0; done < size;) {
        ssize_t n = write(fd.get(), data + done, size - done);
        if (n <= 0) __builtin_trap();
        done += static_cast<std::size_t>(n);
    }
    auto records = read_zip_directory(fd.get());
    if (!records) return 0;
    for (const ZipRecord& record : *records) {
        // Every record's local header lies inside the input by construction.
        if (record.local_offset >= size) __builtin_trap();
        (void)record.is_folder();
        (void)record.is_link();
        (void)check_local_header(fd.get(), record);
    }
    return 0;
}
