// Scaling for high-DPI screens, asked for before the QApplication exists.
#pragma once

// Qt 5 draws widgets at 96 DPI unless asked: at 150 % the window would come
// out at two thirds of its size with its text crowded. Scale factors are
// used as the system gives them (1.5, not rounded to 2), so fonts are
// rendered at their real pixel size and stay sharp.
void ask_for_high_dpi_scaling();
