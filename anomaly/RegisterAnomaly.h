// Enters the processes of this step library in the process registry.
#pragma once

void RegisterAnomalySteps();
