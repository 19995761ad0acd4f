#pragma once

class QIcon;

// The application's icon, a small warm note, drawn at every size a desktop asks for.
[[nodiscard]] QIcon appIcon();
