#pragma once

class QScrollArea;

namespace venkal {

// Makes a scroll area, its viewport and the content it holds (once set) see-through, so the
// surface behind shows: none of the three fills its background. Not by a style sheet: a style sheet puts every widget below it under the style-sheet
// style, which re-polishes the whole subtree whenever it is re-parented (a sheet's content
// going into its own scroll area) and so cost a detail sheet half its opening time.
void makeScrollAreaSeeThrough(QScrollArea* scroll);

}  // namespace venkal
