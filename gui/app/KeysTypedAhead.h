// Keys typed ahead of the program. Many keys only queue their command (the main window's key hook
// queues the digit accelerators, F2 and Keyboard help), which runs once the program is idle; the
// keypad sends the next keys at once, and those would reach the main window first and pass the
// dialog the command opens. From Install on, a key that leaves work waiting when it has been
// handed on holds the keys behind it: once that work has run, or a modal dialog, box or menu has
// opened or closed, they are handed on in their order, one at a time, each as the toolkit would
// have handed it on then (to the dialog that runs), and each holding those behind it in turn.
// None waits longer than 400 ms behind the one before it.
#pragma once

namespace KeysTypedAhead {

// Once per process; later calls do nothing.
void Install();

}  // namespace KeysTypedAhead
