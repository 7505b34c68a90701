#include "control/consultation.h"

void RunConsultations() {}
