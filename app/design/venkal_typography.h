#pragma once

namespace venkal {

namespace VenkalTypography {

// Registers the theme fonts shipped in the resources' "Fonts" folder (every .ttf and .otf,
// by lower-cased extension) for this process. Runs once per process, at the first call;
// a missing folder or a font that fails to register leaves the system fonts in use.
// Returns how many fonts the first call registered.
int registerThemeFonts();

}  // namespace VenkalTypography

}  // namespace venkal
