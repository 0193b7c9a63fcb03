#pragma once
// The logo dialog and the logo band along the panorama's bottom rows.

#include <cstdint>

#include <QString>

class QWidget;

namespace rr {

struct App;

void ShowLogoDialog(App& app);
/// Stamps the current logo band (if any) into the panorama.
void StampLogo(App& app);

}  // namespace rr
