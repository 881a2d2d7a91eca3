// The console's shutdown signal queue: SIGINT and SIGTERM are delivered to a
// queue with room for one signal instead of ending the process. The
// subscription is never undone, so once it is made every later shutdown
// signal is absorbed: one waits in the queue, further ones are dropped.
//
// Thread safety: Subscribe and Wait are called from one thread; the signals
// may arrive on any thread of the process.
#pragma once

namespace quorvel::app {

// Starts catching SIGINT and SIGTERM. Before this call they keep their
// default action. Call once per process.
void SubscribeShutdownSignals();

// Blocks until a shutdown signal has arrived since the subscription. Reads
// the queue once: call at most once.
void WaitForShutdownSignal();

}  // namespace quorvel::app
