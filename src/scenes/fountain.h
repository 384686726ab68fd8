#pragma once

void fountain_run();
void fountain_step();
