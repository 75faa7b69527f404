#pragma once
namespace mx {
// Menu bar and editor dispatch until the operator leaves.
void main_loop();
}  // namespace mx
