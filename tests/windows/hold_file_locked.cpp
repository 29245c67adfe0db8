// A Windows program for the Wine tests: holds a file open with no sharing, as another program
// may, so that the game cannot open it.
//   hold_file_locked FILE READY
// Writes READY once the file is held, then holds it until it is ended.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const HANDLE file =
      CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  if (std::FILE* ready = std::fopen(argv[2], "wb")) std::fclose(ready);
  Sleep(INFINITE);
  return 0;
}
