#pragma once
#include "app/print/PrintController.h"

class QPrinter;

// The printer's paper, margins and scaling factor (1: the print settings have none) in points.
PrintInfo printInfoOf(const QPrinter& printer);
// Paints the view's pages onto the printer: the view fit to the page width (scaled down, never
// up), each page its piece of the tall page, and in the bottom margin the wallet's name at the
// left and the page number at the right. False when the printer cannot be painted on.
bool printView(const PrintView& view, QPrinter& printer, const PrintInfo& info);
