#pragma once

namespace nightjar {

// Writes a file through a buffer on the caller's stack; allocation-free.
struct BufferedWriter {
    int fd;
    char* buffer;
    int capacity;
    int fill;
    int error; // the errno of the first write the file refused; 0 while none was
};

void bufferedWriterOpen(BufferedWriter* writer, int fd, char* buffer, int capacity);
// False when the file refused the bytes.
bool bufferedWriterWrite(BufferedWriter* writer, const char* data, int length);
bool bufferedWriterFlush(BufferedWriter* writer);

// The JSON encoder's callback over a BufferedWriter: error 2 when the file refuses the bytes.
int bufferedWriterJsonCallback(const char* data, int length, void* userData);

} // namespace nightjar
