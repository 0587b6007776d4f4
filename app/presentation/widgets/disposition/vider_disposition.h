#pragma once

class QLayout;

// Takes every item out of the layout, nested layouts included; their widgets are hidden at once and
// deleted later (one of them may be the sender of the signal being handled).
void viderDisposition(QLayout* disposition);
