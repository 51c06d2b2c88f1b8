#include <cstdio>

int main() {
  std::puts("KORVANE_PELLIX: phone client of the remote-signing and mobile-PKI service");
  return 0;
}
