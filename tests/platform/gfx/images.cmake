# Tests of images and the software target.
