@size(8w16) const bit<8> c = 1;

package Main();
Main() main;
