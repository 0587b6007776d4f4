#pragma once

#include <QCoroTask>

class Conteneur;

// The clean sign-out: takes the session reset, makes the profile reload, signs out, then runs the
// reset. A failed sign-out reaches the caller and the reset is not run. The container must outlive it.
QCoro::Task<> deconnecterProprement(Conteneur& conteneur);
