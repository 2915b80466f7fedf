// placeholder so the layer's library is never empty
