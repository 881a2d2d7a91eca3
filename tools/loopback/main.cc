// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-loopback-client: a local stand-in for the Nym native client.
// See README.md.
#include "loopback/client_main.h"

int main(int argc, char** argv) { return quorvel::loopback::Main(argc, argv); }
