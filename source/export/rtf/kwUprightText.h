#pragma once

// The direction the text of a page runs in, and the page turned so that its text reads left to right: the
// reflow finds lines along the text's own direction whichever way the page shows it.

#include "kwWordDOMClasses.h"

namespace kw {

// The direction most characters of the page's text elements run in, as the quarter turns (clockwise) that
// take left-to-right text there: 0 left to right, 1 down the page, 2 right to left (upside down), 3 up the
// page. Each pair of neighbouring character boxes of one element that follow each other as the glyphs of a
// line do (beside each other across the line, on one level, no further apart than a character's height)
// counts for its direction; boxes along a line down or up the page count only where they are no longer along
// the line than across it (glyphs turned with the line, not letters set upright one below the other). Text
// running one way more often than left to right wins; else, and for a page without such pairs, 0. Items
// that are no text elements are passed over. Boxes: points, Y down.
int TextQuarterTurns(const TkwDocItemList& items);

// Turns the page width x height by `turns` quarter turns counterclockwise, so that text running in the
// direction TextQuarterTurns answered reads left to right: every text element's character boxes, and its
// box, whose X and Y (the start of its first character on its baseline, as the page gave it) are turned as a
// point, its width running to the right edge of its last character box and its height that of the tallest
// one (an element without character boxes keeps its size). width and height become the turned page's. A
// turn of 0 changes nothing; other values are taken modulo 4.
void TurnText(TkwDocItemList& items, int turns, double& width, double& height);

}  // namespace kw
