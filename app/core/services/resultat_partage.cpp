#include "app/core/services/resultat_partage.h"
