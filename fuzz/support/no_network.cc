// The fuzz targets never reach a network: a command that goes to the client library directly (EMVERSION,
// EXERCISE_DISK) or a manager address the input names must fail the way an unreachable manager does.
// These definitions take the place of the C library's for every target linked with them.

#include <errno.h>
#include <netdb.h>
#include <sys/socket.h>

extern "C" int connect(int, const struct sockaddr*, socklen_t) {
  errno = ECONNREFUSED;
  return -1;
}

extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo** result) {
  if (result != nullptr) *result = nullptr;
  return EAI_FAIL;
}
