// Keys typed ahead of the program. Many keys only queue their command (the main window's key hook
// queues the digit accelerators, F2 and Keyboard help), which runs once the program is idle; the
// keypad sends the next keys at once, and those would reach the main window first and pass the
// dialog the command opens. From Install on, a key that arrives while work queued before it
// still waits is held: once that work has run, or a modal dialog, box or menu has opened or
// closed, the held keys are handed on in their order, one at a time, each as the toolkit would
// have handed it on then (to the dialog that runs). No key is held longer than 400 ms.
#pragma once

namespace KeysTypedAhead {

// Once per process; later calls do nothing.
void Install();

}  // namespace KeysTypedAhead
