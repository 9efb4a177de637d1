#pragma once
// The mode of a form: what the clerk is doing in it. The form base, both command bars, the save
// controllers and the input gate speak this type; only the form's `pcondflag` property, which
// site scripts read and write, carries it as its number.

namespace vm {

enum class FormMode : int {
    Adding = 1,
    Idle = 2,
    Editing = 3,
    Deleting = 4,
    Undoing = 7,
};

// The number site scripts see in pcondflag.
constexpr int pcondflagOf(FormMode mode) { return static_cast<int>(mode); }
// A number a site script wrote; any number is kept as it is.
constexpr FormMode formModeOf(int pcondflag) { return static_cast<FormMode>(pcondflag); }

// Whether inputs take input in this mode: only adding and editing.
constexpr bool modeTakesInput(FormMode mode) { return mode == FormMode::Adding || mode == FormMode::Editing; }

} // namespace vm
