#pragma once
// The logo dialog and the logo band along the panorama's bottom rows.

#include <cstdint>

#include <QString>

namespace rr {

struct App;

/// The text the preview shows for a picture that is not a banner logo.
inline const char* const kNotALogoText = "Not a \"copyright\" logo Image!";

/// Runs the logo dialog (modal) until it ends.
void ShowLogoDialog(App& app);

/// Stamps the current logo band (if any) into the panorama; called by RepaintViews.
void StampLogo(App& app);

}  // namespace rr
